/*
 * Tests that registered temporary files and directories disappear however the process ends: by a
 * signal, by exit, or under a handler that was installed earlier. Each child registers names,
 * creates the files and then ends itself in the way under test. The parent waits for it, decodes
 * the wait status and looks at what is left on disk. A child cannot report through test macros, so
 * it signals a failed check by a distinct exit code.
 */
#include <tarvic/util/TempFileRemovalContainer.hpp>
#include <tarvic/util/TempFileRemovalState.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include "aio/TestDir.hpp"
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Every register test runs in a forked child, so that the test process itself never installs
// the handlers or registers a name.

using tarvic::util::TempFileRemovalContainer;

namespace
{
	// runs f in a child process; returns the wait status
	int runChild(std::function<void()> f)
	{
		pid_t const pid = fork();
		if (pid == 0)
		{
			f();
			// _exit skips the exit handlers, so a child that merely returns triggers no removal;
			// tests of removal at exit call exit themselves.
			_exit(0);
		}
		int status = 0;
		waitpid(pid, &status, 0);
		return status;
	}

	bool exists(std::string const & name)
	{
		struct stat sb;
		// lstat does not follow links, so a dangling symbolic link still counts as existing.
		return lstat(name.c_str(), &sb) == 0;
	}

	// registers and creates count files named prefix_<i>
	void makeTempFiles(std::string const & prefix, int count)
	{
		for (int i = 0; i < count; ++i)
		{
			std::string const name = prefix + "_" + std::to_string(i);
			// Registered before it is created, so that a signal between the two steps cannot leave
			// the file behind.
			TempFileRemovalContainer::addTempFile(name);
			tarvic::aio::OutputStreamInstance out(name);
			out << "data";
		}
	}

	std::string marker;
	void chainedHandler(int sig)
	{
		// the registered files are already gone when the earlier handler runs
		bool const gone = !exists(marker + "_0") && !exists(marker + "_1");
		// The exit code carries both results: 40 + sig says which signal arrived and that the
		// files were gone, 1 says that they were still there.
		_exit(gone ? 40 + sig : 1);
	}
}

TEST(TempFileRemovalContainer, SignalsRemoveFilesAndKillTheProcess)
{
	for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGXFSZ})
	{
		TestDir D;
		int const status = runChild([&] {
			struct rlimit rl = {0, 0};
			setrlimit(RLIMIT_CORE, &rl);
			makeTempFiles(D("tmp"), 3);
			TempFileRemovalContainer::addTempDirectory(D("tmpdir"));
			mkdir(D("tmpdir").c_str(), 0700);
			kill(getpid(), sig);
			// Reached only if the signal did not end the process; 99 then shows up in the failed
			// assertion.
			_exit(99);
		});
		// The process must die of the signal itself and not call exit in the handler, so that a
		// parent such as a shell sees the true cause.
		ASSERT_TRUE(WIFSIGNALED(status)) << sig << " status " << status;
		EXPECT_EQ(WTERMSIG(status), sig);
		for (int i = 0; i < 3; ++i)
			EXPECT_FALSE(exists(D("tmp_" + std::to_string(i)))) << sig;
		EXPECT_FALSE(exists(D("tmpdir"))) << sig;
	}
}

TEST(TempFileRemovalContainer, IgnoredSignalStaysIgnoredAndExitStillRemoves)
{
	// a run under nohup (SIGHUP ignored) or a background job of a script (SIGINT ignored)
	// must survive those signals; its temporary files go at exit
	for (int sig : {SIGHUP, SIGINT, SIGPIPE, SIGXFSZ})
	{
		SCOPED_TRACE(sig);
		TestDir D;
		int const status = runChild([&] {
			// Set before the first registration, because that is when handlers are installed and
			// an ignored signal has to be noticed.
			signal(sig, SIG_IGN);
			makeTempFiles(D("tmp"), 2);
			struct sigaction sa;
			sigaction(sig, nullptr, &sa);
			if (sa.sa_handler != SIG_IGN)
				_exit(2);
			kill(getpid(), sig);
			if (!exists(D("tmp_0")))
				_exit(3);
			// exit and not _exit, as the removal under test runs from the exit handlers.
			exit(7);
		});
		ASSERT_TRUE(WIFEXITED(status)) << status;
		EXPECT_EQ(WEXITSTATUS(status), 7);
		EXPECT_FALSE(exists(D("tmp_0")));
		EXPECT_FALSE(exists(D("tmp_1")));
	}
}

TEST(TempFileRemovalContainer, FileSizeLimitRemovesFilesWithAMessage)
{
	TestDir D;
	int err[2];
	ASSERT_EQ(pipe(err), 0);
	int const status = runChild([&] {
		close(err[0]);
		// The child's standard error goes into the pipe, where the parent can look for the
		// message.
		dup2(err[1], 2);
		// no core file from the re-raised signal
		struct rlimit rl = {0, 0};
		setrlimit(RLIMIT_CORE, &rl);
		makeTempFiles(D("tmp"), 2);
		kill(getpid(), SIGXFSZ);
		_exit(99);
	});
	// The parent's copy of the write end has to be closed, or the read loop would never see end of
	// file. Reading after the child has ended works because the short message fits into the pipe.
	close(err[1]);
	std::string text;
	char buf[256];
	for (ssize_t n; (n = read(err[0], buf, sizeof(buf))) > 0;)
		text.append(buf, n);
	close(err[0]);
	ASSERT_TRUE(WIFSIGNALED(status)) << status;
	EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
	EXPECT_FALSE(exists(D("tmp_0")));
	EXPECT_FALSE(exists(D("tmp_1")));
	EXPECT_NE(text.find("file size limit"), std::string::npos) << text;
}

TEST(TempFileRemovalContainer, EarlierHandlerIsCalledAfterRemoval)
{
	TestDir D;
	// Set before the fork, so that the handler in the child finds the prefix in its copy of the
	// variable.
	marker = D("tmp");
	int const status = runChild([&] {
		signal(SIGTERM, chainedHandler);
		makeTempFiles(D("tmp"), 2);
		kill(getpid(), SIGTERM);
		_exit(99);
	});
	ASSERT_TRUE(WIFEXITED(status)) << status;
	EXPECT_EQ(WEXITSTATUS(status), 40 + SIGTERM);
}

TEST(TempFileRemovalContainer, ExitRemovesFilesAndDirectories)
{
	for (int code : {0, 1})
	{
		TestDir D;
		int const status = runChild([&] {
			TempFileRemovalContainer::addTempDirectory(D("d"));
			mkdir(D("d").c_str(), 0700);
			// The directory can go only once it is empty, so this file must be removed first
			// although it is registered later.
			TempFileRemovalContainer::addTempFile(D("d/inner"));
			makeTempFiles(D("tmp"), 2);
			{
				tarvic::aio::OutputStreamInstance out(D("d/inner"));
			}
			// a file removed by its consumer, and one registered but never created
			unlink(D("tmp_1").c_str());
			TempFileRemovalContainer::addTempFile(D("never"));
			exit(code);
		});
		ASSERT_TRUE(WIFEXITED(status));
		// Names that no longer exist, or never did, must not change the exit code.
		EXPECT_EQ(WEXITSTATUS(status), code);
		EXPECT_FALSE(exists(D("tmp_0")));
		EXPECT_FALSE(exists(D("d/inner")));
		EXPECT_FALSE(exists(D("d")));
	}
}

TEST(TempFileRemovalContainer, RegistersOnceAndInstallsOnlyWhenUsed)
{
	TestDir D;
	int const status = runChild([&] {
		struct sigaction sa;
		sigaction(SIGINT, nullptr, &sa);
		if (sa.sa_handler != SIG_DFL)
			_exit(2);
		TempFileRemovalContainer::addTempFile(D("x"));
		TempFileRemovalContainer::addTempFile(D("x"));
		TempFileRemovalContainer::addTempFile(D("a"));
		// "x" was added twice and counts once, both in the set of names and in the published list
		// checked next.
		if (tarvic::util::TempFileRemovalState::tmpfilenames.size() != 2)
			_exit(3);
		if (tarvic::util::TempFileRemovalState::publishedFiles.snapshot().size() != 2)
			_exit(4);
		sigaction(SIGINT, nullptr, &sa);
		if (sa.sa_handler != &TempFileRemovalContainer::sigIntHandler)
			_exit(5);
		// files the consumer no longer needs can be removed while the names stay registered
		TempFileRemovalContainer::removeTempFiles();
		if (tarvic::util::TempFileRemovalState::tmpfilenames.size() != 2)
			_exit(6);
		_exit(0);
	});
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TempFileRemovalContainer, ManyNamesFromSeveralThreads)
{
	TestDir D;
	int const status = runChild([&] {
		std::vector<std::thread> T;
		for (int t = 0; t < 4; ++t)
			T.emplace_back([&, t] {
				for (int i = 0; i < 500; ++i)
					TempFileRemovalContainer::addTempFile(D("t" + std::to_string(t) + "_" + std::to_string(i)));
			});
		for (auto & t : T)
			t.join();
		// 4 threads with 500 distinct names each; a lost update would give fewer than 2000.
		if (tarvic::util::TempFileRemovalState::publishedFiles.snapshot().size() != 2000)
			_exit(2);
		// Name t0_0 is registered already, so this only creates the file. The handler has to pass
		// over the 1999 names without a file.
		makeTempFiles(D("t0"), 1);
		kill(getpid(), SIGHUP);
		_exit(99);
	});
	ASSERT_TRUE(WIFSIGNALED(status));
	EXPECT_FALSE(exists(D("t0_0")));
}
