// clonegauge metrics report: the duplication metrics of every library (with the histogram when
// there is one library) and the "[OPTDIST]" distance lines, to the metrics file or standard error.
#ifndef ORVANE_PROGRAMS_CLONEGAUGE_METRICSREPORT_HPP
#define ORVANE_PROGRAMS_CLONEGAUGE_METRICSREPORT_HPP

#include <tarvic/alnio/BamHeader.hpp>
#include <tarvic/alnio/DupSetCallbackVector.hpp>
#include <tarvic/alnio/OptMarkDist.hpp>

#include <string>

namespace clonegauge
{
	// The report goes to a file under a temporary name beside the metrics file (registered, so a
	// failed run removes it) by write(), and is moved into place by commit() once the whole run
	// succeeded; without a metrics file name it goes to standard error and commit() does nothing.
	struct MetricsReport
	{
		explicit MetricsReport(std::string const & metricsname);

		void write(std::string const & commandLine, tarvic::alnio::DupSetCallbackVector::metrics_map_type const & metrics,
			tarvic::alnio::BamHeader const & header, tarvic::alnio::OptMarkDist const & distances) const;
		void commit() const;

		private:
		std::string const name;
		std::string const tmpname;
	};
}
#endif
