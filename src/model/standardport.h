#pragma once
// The port a workstation, the report program and the data server use when neither a settings
// file nor the command line names one. Each of them must fall back to the same number, or a
// fresh installation would not find its own server.
#include <QtGlobal>

inline constexpr quint16 kStandardPort = 28160;
