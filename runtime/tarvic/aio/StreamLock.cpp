/*
 * Binds the lock reference to a heap object, so no static destructor runs for it.
 */
#include <tarvic/aio/StreamLock.hpp>

tarvic::parallel::StdMutex & tarvic::aio::StreamLock::cerrlock = *new tarvic::parallel::StdMutex;
