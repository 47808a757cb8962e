#include <tarvic/alnio/ReadEndsBase.hpp>

tarvic::alnio::ReadEndsBase::NameDigitTable const tarvic::alnio::ReadEndsBase::D;
