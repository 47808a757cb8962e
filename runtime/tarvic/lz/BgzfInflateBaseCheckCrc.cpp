// The process-wide CRC switch of the BGZF block decoder: checking is on unless a program turns
// it off.
#include <tarvic/lz/BgzfInflateBase.hpp>

int tarvic::lz::BgzfInflateBase::checkCrc = 1;
