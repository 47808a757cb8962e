/*
 * Formats the duplication metrics into one stream, a temporary file or standard error, and
 * publishes the file by a separate rename. The constructor fixes both names, write() fills the
 * temporary file and commit() renames it, so with a metrics name given write() must come first.
 */
#include "MetricsReport.hpp"
#include "Options.hpp"

#include <tarvic/alnio/DuplicationMetrics.hpp>
#include <tarvic/aio/OutputStreamInstance.hpp>
#include <tarvic/util/TempFileRemovalContainer.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace clonegauge
{
	// With metricsname "m.txt" and process id 4711 the temporary name is "m.txt.tmp4711"; an empty
	// name leaves both empty, which the other methods take as "no file".
	MetricsReport::MetricsReport(std::string const & metricsname)
	: name(metricsname), tmpname(metricsname.empty() ? std::string() : metricsname + ".tmp" + std::to_string(::getpid()))
	{
	}

	void MetricsReport::write(std::string const & commandLine, tarvic::alnio::DupSetCallbackVector::metrics_map_type const & metrics,
		tarvic::alnio::BamHeader const & header, tarvic::alnio::OptMarkDist const & distances) const
	{
		std::unique_ptr<tarvic::aio::OutputStreamInstance> metricsfile;
		if (!name.empty())
		{
			tarvic::util::TempFileRemovalContainer::addTempFile(tmpname);
			metricsfile.reset(new tarvic::aio::OutputStreamInstance(tmpname));
		}
		std::ostream & metricsstr = metricsfile ? static_cast<std::ostream &>(*metricsfile) : std::cerr;

		tarvic::alnio::DuplicationMetrics::printFormatHeader(commandLine, metricsstr);
		for (auto const & M : metrics)
			M.second.format(metricsstr, header.getLibraryName(static_cast<int64_t>(M.first)));
		if (metrics.size() == 1)
		{
			metricsstr << std::endl << "## HISTOGRAM\nBIN\tVALUE" << std::endl;
			metrics.begin()->second.printHistogram(metricsstr);
		}
		distances.print(metricsstr, "[OPTDIST]");
		// Flushing pushes buffered text out first, so that a late write error shows in the stream
		// state tested next.
		metricsstr.flush();
		if (metricsfile && !*metricsfile)
			fail("[E] failed to write metrics file " + name);
	}

	void MetricsReport::commit() const
	{
		if (!name.empty() && std::rename(tmpname.c_str(), name.c_str()) != 0)
			fail("[E] failed to move metrics file into place as " + name + ": " + std::strerror(errno));
	}
}
