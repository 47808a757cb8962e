// The process-wide thread pool shared by parallel alignment readers; no pool until one is set.
#include <tarvic/alnio/BamAlignmentDecoderFactory.hpp>

tarvic::parallel::SimpleThreadPool * tarvic::alnio::BamAlignmentDecoderFactory::STP = nullptr;
