#pragma once

// A peer that closes a socket must not end the process: every program that opens sockets
// calls this once at start-up.
void IgnoreSigpipe();
