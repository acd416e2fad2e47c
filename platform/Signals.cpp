/*
 * Sets SIGPIPE to ignored for the whole process through sigaction.
 */
#include "platform/Signals.h"

#include <csignal>

void IgnoreSigpipe()
{
    struct sigaction action
    {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}
