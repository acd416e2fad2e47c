#pragma once

#include <functional>

// Runs fn in a child process that file permissions bind as they bind the tool's user: when the
// tests run as root, the child gives up root's ways around them (reading, writing and
// searching what it may not, and acting on files it does not own, such as deleting another
// user's file from a sticky folder). fn's result (0 to 255), or -1 when the child did not end
// normally.
int RunBoundByPermissions(const std::function<int()>& fn);
