#pragma once

#include <gtest/gtest.h>

// The links a test reaches the simulated instrument over: serial on a pseudo-terminal, plain
// TCP and TLS.
enum class ELink
{
    Pty,
    Tcp,
    Tls,
};

// The link's part of a test name: "Pty", "Tcp" or "Tls".
inline const char* LinkText(ELink eLink)
{
    switch (eLink) {
    case ELink::Pty:
        return "Pty";
    case ELink::Tcp:
        return "Tcp";
    case ELink::Tls:
        return "Tls";
    }
    return "Unknown";
}

// Names the cases of a test instantiated over the links.
inline const char* LinkName(const ::testing::TestParamInfo<ELink>& info)
{
    return LinkText(info.param);
}
