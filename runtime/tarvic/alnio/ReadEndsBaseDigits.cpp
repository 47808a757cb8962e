/*
 * Gives the static digit table D its single, default-constructed definition.
 */
#include <tarvic/alnio/ReadEndsBase.hpp>

tarvic::util::DigitTable const tarvic::alnio::ReadEndsBase::D;
