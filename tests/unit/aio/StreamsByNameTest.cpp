/*
 * Checks how a name is turned into a stream and what happens to the file behind it. A name is
 * split into protocol, parameters and rest, the protocol picks a factory, and the factory opens
 * the rest; names without a registered protocol go to the "file" factory whole. The tests then
 * follow real files in a scratch directory through writing, seeking, failing, replacing, renaming
 * and directory creation. Several of them look at inodes, links, modes and descriptor counts,
 * since wrong handling there would not show in the file's content.
 */
#include <tarvic/aio/InputStreamInstance.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/aio/InputStreamFactoryContainer.hpp>
#include <tarvic/aio/OutputStreamFactoryContainer.hpp>
#include <tarvic/aio/FileRemoval.hpp>
#include <tarvic/aio/URLObject.hpp>
#include <tarvic/util/TempFileRemovalState.hpp>
#include "TestDir.hpp"
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvic::aio;

TEST(URLObject, SplitsProtocolParametersAndRest)
{
	// A protocol counts only when lower-case letters, optionally followed by one closed bracket
	// group, stand directly before the colon. In every other case protocol and parameters stay
	// empty and rest is the whole name, so a path such as /dir/a:b is not cut at its colon. For
	// abc[p=1,q]:/data/x.bam the parts are abc, p=1,q and /data/x.bam.
	struct Case { std::string name, protocol, parameters, rest; };
	std::vector<Case> const cases = {
		{"file:/data/x.bam", "file", "", "/data/x.bam"},
		{"abc[p=1,q]:/data/x.bam", "abc", "p=1,q", "/data/x.bam"},
		{"http://host/a:b", "http", "", "//host/a:b"},
		{"/dir/a:b", "", "", "/dir/a:b"},
		{"./x:y", "", "", "./x:y"},
		{"File:x", "", "", "File:x"},
		{"fiLe:x", "", "", "fiLe:x"},
		{"plain.bam", "", "", "plain.bam"},
		{"abc[unclosed:x", "", "", "abc[unclosed:x"},
		{"abc[a]b:x", "", "", "abc[a]b:x"},
		{"file[]:x", "file", "", "x"},
		{"file:", "file", "", ""},
		{":x", "", "", ":x"},
		{"file:a\nb", "", "", "file:a\nb"},
	};
	for (auto const & c : cases)
	{
		URLObject const u(c.name);
		EXPECT_EQ(u.protocol, c.protocol) << c.name;
		EXPECT_EQ(u.parameters, c.parameters) << c.name;
		EXPECT_EQ(u.rest, c.rest) << c.name;
	}
}

TEST(StreamFactories, OnlyFileIsRegistered)
{
	EXPECT_TRUE(InputStreamFactoryContainer::haveFactoryForProtocol("file:/x"));
	EXPECT_FALSE(InputStreamFactoryContainer::haveFactoryForProtocol("http://host/x"));
	EXPECT_FALSE(InputStreamFactoryContainer::haveFactoryForProtocol("/x"));
	EXPECT_TRUE(OutputStreamFactoryContainer::haveFactoryForProtocol("file[a]:/x"));
	EXPECT_FALSE(OutputStreamFactoryContainer::haveFactoryForProtocol("ftp://host/x"));
	// an unregistered protocol is served by "file" with the whole name
	EXPECT_EQ(InputStreamFactoryContainer::getFactory("http://x"), InputStreamFactoryContainer::getFactory("file:/x"));
	EXPECT_EQ(OutputStreamFactoryContainer::getInnerURLPart("http://x"), "http://x");
	EXPECT_EQ(OutputStreamFactoryContainer::getInnerURLPart("file:/a:b"), "/a:b");
	EXPECT_EQ(OutputStreamFactoryContainer::getInnerURLPart("/a:b"), "/a:b");
}

TEST(StreamsByName, WriteReadSeekAndProtocolForms)
{
	TestDir D;
	std::string const name = D("a.bin");
	std::string data;
	// Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so zero
	// bytes and bytes above 127 are covered.
	for (int i = 0; i < 200000; ++i)
		data.push_back(static_cast<char>(i * 7));
	{
		OutputStreamInstance out(name);
		// A tiny write followed by a large one checks that the order holds when a partly filled
		// buffer meets a big block.
		out.write(data.data(), 10);
		out.write(data.data() + 10, data.size() - 10);
		out.flush();
		EXPECT_TRUE(out.good());
	}
	EXPECT_EQ(TestDir::readFile(name), data);

	{
		InputStreamInstance in("file:" + name);
		std::string got(data.size(), 0);
		in.read(&got[0], 3);
		in.read(&got[3], got.size() - 3);
		// gcount covers the last read only, hence the total without the first three bytes.
		EXPECT_EQ(static_cast<size_t>(in.gcount()), got.size() - 3);
		EXPECT_EQ(got, data);
		EXPECT_EQ(in.get(), std::char_traits<char>::eof());
		EXPECT_TRUE(in.eof());

		// The failed get set failbit as well as eofbit, and seekg does nothing while failbit is
		// set.
		in.clear();
		in.seekg(150000);
		EXPECT_EQ(static_cast<uint64_t>(in.tellg()), 150000u);
		// get returns the byte as a non-negative int, so a negative char has to be cast before the
		// comparison.
		EXPECT_EQ(in.get(), static_cast<unsigned char>(data[150000]));
		in.seekg(5, std::ios::beg);
		EXPECT_EQ(in.get(), static_cast<unsigned char>(data[5]));
		in.seekg(-1, std::ios::end);
		EXPECT_EQ(in.get(), static_cast<unsigned char>(data.back()));
		in.seekg(2);
		in.seekg(3, std::ios::cur);
		EXPECT_EQ(static_cast<uint64_t>(in.tellg()), 5u);
		EXPECT_EQ(in.get(), static_cast<unsigned char>(data[5]));
	}

	{
		// an output stream can seek back and patch
		OutputStreamInstance out(name);
		out << "hello world";
		EXPECT_EQ(static_cast<uint64_t>(out.tellp()), 11u);
		// Seeking back does not truncate: only the first byte is replaced and the other ten stay.
		out.seekp(0);
		out << "J";
		out.flush();
	}
	EXPECT_EQ(TestDir::readFile(name), "Jello world");
	EXPECT_TRUE(InputStreamFactoryContainer::tryOpen(name));
	EXPECT_TRUE(InputStreamFactoryContainer::tryOpen("file:" + name));
}

TEST(StreamsByName, OpeningFailuresThrow)
{
	TestDir D;
	struct Case { std::string name; char const * text; };
	// On Linux a directory can be opened read-only, so its case needs a refusal beyond a failed
	// open call.
	std::vector<Case> const in = {
		{D("missing"), "No such file or directory"},
		{D.path, "Is a directory"},
		{"file:" + D("missing"), "No such file or directory"},
	};
	for (auto const & c : in)
	{
		EXPECT_FALSE(InputStreamFactoryContainer::tryOpen(c.name));
		try
		{
			InputStreamInstance is(c.name);
			ADD_FAILURE() << c.name;
		}
		catch (tarvic::exception::TarvicException const & ex)
		{
			EXPECT_NE(std::string(ex.what()).find(c.text), std::string::npos) << ex.what();
		}
	}
	// One name has a missing parent directory, the other is itself a directory; both must fail in
	// the constructor, not at the first write.
	EXPECT_THROW(OutputStreamInstance(D("nodir/x")), tarvic::exception::TarvicException);
	EXPECT_THROW(OutputStreamInstance(D.path), tarvic::exception::TarvicException);
}

TEST(StreamsByName, WriteFailureMakesTheStreamBad)
{
	if (access("/dev/full", W_OK) != 0)
		GTEST_SKIP() << "no /dev/full";
	OutputStreamInstance out("/dev/full");
	out << "data";
	// The flush sends the buffered bytes to the device, which answers every write with "no space
	// left"; the error reaches the caller as badbit, not as an exception.
	out.flush();
	EXPECT_TRUE(out.bad());
}

TEST(StreamsByName, RegisteredTemporaryFileIsCreatedExclusively)
{
	TestDir D;
	std::string const victim = D("victim");
	std::string const tmp = D("tmp_0001");
	TestDir::writeFile(victim, "precious");
	// The link sits at the temporary name before the output is opened; a plain open for writing
	// would follow it and overwrite victim.
	ASSERT_EQ(symlink(victim.c_str(), tmp.c_str()), 0);

	{
		// The lock is held around addFileUnlocked, and the block releases it before the stream is
		// opened.
		tarvic::util::TempFileRemovalState::ScopeLock slock(tarvic::util::TempFileRemovalState::lock);
		tarvic::util::TempFileRemovalState::addFileUnlocked(tmp);
	}

	{
		OutputStreamInstance out(tmp);
		out << "temporary";
	}
	// the planted link was replaced, its target untouched
	EXPECT_EQ(TestDir::readFile(victim), "precious");
	EXPECT_EQ(TestDir::readFile(tmp), "temporary");
	struct stat sb;
	// lstat looks at the name itself; stat would follow a link and report a regular file even if
	// the link were still there.
	ASSERT_EQ(lstat(tmp.c_str(), &sb), 0);
	EXPECT_TRUE(S_ISREG(sb.st_mode));
	// A registered temporary file is readable and writable by its owner only.
	EXPECT_EQ(sb.st_mode & 0777, 0600u);

	// writing it again replaces it
	{
		OutputStreamInstance out(tmp);
		out << "again";
	}
	EXPECT_EQ(TestDir::readFile(tmp), "again");

	// a plain output follows the user's link as usual
	std::string const link = D("link");
	// This name is not in the register, which is the only difference from tmp above.
	ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
	{
		OutputStreamInstance out(link);
		out << "user output";
	}
	EXPECT_EQ(TestDir::readFile(victim), "user output");
}

namespace
{
	// open descriptors of this process (-1 without /proc)
	int openDescriptors()
	{
		DIR * d = opendir("/proc/self/fd");
		if (!d)
			return -1;
		int n = 0;
		// The count includes the entries "." and ".." and the descriptor opendir itself uses. That
		// offset is the same in each call, so only differences between two counts mean anything.
		while (readdir(d))
			++n;
		closedir(d);
		return n;
	}
}

// An output that rewrites an existing file is written through a second descriptor of the
// truncated file: the file must stay the same file (inode, mode, hard links, a link's target)
// and neither descriptor may leak.
TEST(StreamsByName, RewritingAnOutputKeepsTheFile)
{
	TestDir D;
	// The old content is far longer than the new, so a missing truncation would leave a tail of x.
	TestDir::writeFile(D("old"), std::string(100000, 'x'));
	ASSERT_EQ(chmod(D("old").c_str(), 0640), 0);
	ASSERT_EQ(link(D("old").c_str(), D("hard").c_str()), 0);
	TestDir::writeFile(D("target"), "old target content");
	ASSERT_EQ(symlink(D("target").c_str(), D("sym").c_str()), 0);
	TestDir::writeFile(D("empty"), "");

	// name is what the stream opens; seen is the path through which the result is checked, so a
	// file replaced instead of rewritten is noticed.
	struct Case { std::string name, seen; bool existed; };
	std::vector<Case> const cases = {
		{D("old"), D("hard"), true},      // rewritten in place: the hard link sees the new bytes
		{D("sym"), D("target"), true},    // through the user's link: the target is rewritten
		{D("empty"), D("empty"), true},   // an existing empty file
		{D("new"), D("new"), false},      // created
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.name);
		struct stat before {};
		if (c.existed)
		{
			ASSERT_EQ(stat(c.seen.c_str(), &before), 0);
		}
		// Taken before the stream opens: the count must be one higher while it is open and back to
		// this value after the block.
		int const fds = openDescriptors();
		{
			OutputStreamInstance out(c.name);
			out << "new content";
			out.flush();
			ASSERT_TRUE(out.good());
			// one descriptor for the stream, the truncating one closed
			if (fds >= 0)
			{
				EXPECT_EQ(openDescriptors(), fds + 1);
			}
		}
		if (fds >= 0)
		{
			EXPECT_EQ(openDescriptors(), fds);
		}
		EXPECT_EQ(TestDir::readFile(c.seen), "new content");
		if (c.existed)
		{
			struct stat after {};
			ASSERT_EQ(stat(c.seen.c_str(), &after), 0);
			// A new file renamed over the old one would have another inode, and the hard link
			// would still show the old bytes.
			EXPECT_EQ(after.st_ino, before.st_ino);
			EXPECT_EQ(after.st_nlink, before.st_nlink);
			EXPECT_EQ(after.st_mode, before.st_mode);
		}
	}
	struct stat sb {};
	// The name must still be a link; its target was already checked through the seen path.
	ASSERT_EQ(lstat(D("sym").c_str(), &sb), 0);
	EXPECT_TRUE(S_ISLNK(sb.st_mode));

	// a device is written through the descriptor that opened it
	if (access("/dev/null", W_OK) == 0)
	{
		int const fds = openDescriptors();
		{
			OutputStreamInstance out("/dev/null");
			out << "discarded";
			out.flush();
			EXPECT_TRUE(out.good());
		}
		if (fds >= 0)
		{
			EXPECT_EQ(openDescriptors(), fds);
		}
	}
}

TEST(StreamsByName, RenameCopyRemoveRmdir)
{
	TestDir D;
	TestDir::writeFile(D("a"), "content");
	// Source and target may use different name forms, here a plain path and one with the file:
	// prefix.
	OutputStreamFactoryContainer::rename(D("a"), "file:" + D("b"));
	EXPECT_FALSE(InputStreamFactoryContainer::tryOpen(D("a")));
	EXPECT_EQ(TestDir::readFile(D("b")), "content");

	OutputStreamFactoryContainer::copy(D("b"), D("c"));
	EXPECT_EQ(TestDir::readFile(D("c")), "content");
	EXPECT_THROW(OutputStreamFactoryContainer::copy(D("missing"), D("d")), tarvic::exception::TarvicException);
	EXPECT_THROW(OutputStreamFactoryContainer::rename(D("missing"), D("d")), tarvic::exception::TarvicException);

	EXPECT_TRUE(FileRemoval::removeFile(D("b")));
	// The second call finds no file and still returns true, so removing a file that is already
	// gone is not an error.
	EXPECT_TRUE(FileRemoval::removeFile(D("b")));
	EXPECT_TRUE(FileRemoval::removeFileNoUnregister(D("c")));
	EXPECT_FALSE(InputStreamFactoryContainer::tryOpen(D("c")));

	ASSERT_EQ(mkdir(D("sub").c_str(), 0700), 0);
	OutputStreamFactoryContainer::rmdir(D("sub"));
	// Unlike removeFile, rmdir throws when the directory is already gone.
	EXPECT_THROW(OutputStreamFactoryContainer::rmdir(D("sub")), tarvic::exception::TarvicException);
}

TEST(StreamsByName, DashIsStandardInputAndOutput)
{
	TestDir D;
	TestDir::writeFile(D("in"), "from standard input");
	// The standard streams are redirected in a child process, so those of the test runner stay as
	// they are. The child reports through its exit status: 2 for a failed redirection, 3 for a bad
	// output stream, 4 for a closed standard output.
	pid_t const pid = fork();
	if (pid == 0)
	{
		if (!freopen(D("in").c_str(), "r", stdin) || !freopen(D("out").c_str(), "w", stdout))
			_exit(2);
		{
			InputStreamInstance in("-");
			OutputStreamInstance out("-");
			std::string line;
			std::getline(in, line);
			out << "[" << line << "]";
			out.flush();
			if (!out)
				_exit(3);
		}
		// standard output stays open after the instance is gone
		if (write(STDOUT_FILENO, "!", 1) != 1)
			_exit(4);
		// _exit ends the child without returning from the test, which would destroy its copy of D
		// and delete the directory the parent still has to read.
		_exit(0);
	}
	int status = 0;
	waitpid(pid, &status, 0);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
	EXPECT_EQ(TestDir::readFile(D("out")), "[from standard input]!");
	EXPECT_TRUE(InputStreamFactoryContainer::tryOpen("-"));
}

TEST(OutputStreamFactoryContainer, DirectoryPathListsAncestorsShortestFirst)
{
	// The last component is left out, as it may be a file. A relative path starts with "." and an
	// absolute one with "/": a/b/c gives ".", "a", "a/b". With a trailing separator the last
	// component is empty, so a/b/ gives the same list. Shortest first is the order in which
	// directories can be created.
	struct Case { std::string path; char sep; std::vector<std::string> expected; };
	std::vector<Case> const cases = {
		{"a/b/c", '/', {".", "a", "a/b"}},
		{"c", '/', {"."}},
		{"", '/', {}},
		{"/a/b/c", '/', {"/", "/a", "/a/b"}},
		{"/", '/', {"/"}},
		{"/a", '/', {"/"}},
		{"a/b/", '/', {".", "a", "a/b"}},
		{"a\\b", '\\', {".", "a"}},
	};
	for (auto const & c : cases)
	{
		SCOPED_TRACE(c.path);
		EXPECT_EQ(OutputStreamFactoryContainer::getDirectoryPath(c.path, c.sep), c.expected);
	}
}

TEST(OutputStreamFactoryContainer, MakesMissingDirectories)
{
	TestDir D;
	struct stat sb;

	std::string const deep = D("x/y/z");
	// The trailing slashes must not lead to an attempt at a directory with an empty name.
	OutputStreamFactoryContainer::mkdirp(deep + "//", 0700);
	ASSERT_EQ(::stat(deep.c_str(), &sb), 0);
	EXPECT_TRUE(S_ISDIR(sb.st_mode));
	// The usual umask of 022 takes nothing from 0700, so the mode can be compared exactly.
	EXPECT_EQ(sb.st_mode & 0777, 0700u);
	// existing directories are left alone
	OutputStreamFactoryContainer::mkdirp(deep, 0700);

	std::string const file = D("p/q/out.bam");
	OutputStreamFactoryContainer::makeDirectoryPath(file, 0755);
	ASSERT_EQ(::stat(D("p/q").c_str(), &sb), 0);
	EXPECT_TRUE(S_ISDIR(sb.st_mode));
	// Only the parents p and p/q are made; the last component is left for the caller to create.
	EXPECT_NE(::stat(file.c_str(), &sb), 0);

	// mkdir makes exactly one directory and fails when it cannot
	OutputStreamFactoryContainer::mkdir(D("one"), 0755);
	EXPECT_EQ(::stat(D("one").c_str(), &sb), 0);
	// mkdir, unlike mkdirp, treats an existing directory as an error, and it does not create the
	// missing parent "two" in the next case.
	EXPECT_THROW(OutputStreamFactoryContainer::mkdir(D("one"), 0755), tarvic::exception::TarvicException);
	EXPECT_THROW(OutputStreamFactoryContainer::mkdir(D("two/three"), 0755), tarvic::exception::TarvicException);
	OutputStreamFactoryContainer::mkdir("file:" + D("four"), 0755);
	EXPECT_EQ(::stat(D("four").c_str(), &sb), 0);

	// a plain file in the way of a directory
	TestDir::writeFile(D("plain"), "x");
	EXPECT_THROW(OutputStreamFactoryContainer::mkdirp(D("plain/sub"), 0755), tarvic::exception::TarvicException);
}
