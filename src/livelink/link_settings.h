#pragma once
// The live link's settings, read from live_link.conf in the user's configuration folder
// ($XDG_CONFIG_HOME/vantor, else ~/.config/vantor): lines "key = value", others ignored.
//   daemon port = 3241   the port of the renderer's local daemon (1 to 65535)
//   time-out = 10        seconds any wait of the link may last: a connection (a shorter time-out
//                        of the caller's holds), the first byte of a handshake reply or an
//                        answer, a write the peer takes no data for; the wait between the chunks
//                        of one answer is four seconds, or this when shorter. From 0.01 to 3600.

#include <string>

namespace vorn_link_detail {

constexpr int kDefaultWaitMs = 10000;

// The value of a key in the settings file; empty when the file or the key is missing.
std::string setting(const char* key);
// The daemon's port, 3241 when missing or not a port.
int daemon_port();
// The time-out in milliseconds as read last (10 s until the settings are read).
int wait_ms();
// Reads the time-out again (the scene link does at every connect, the query object at every
// daemon request).
void load_settings();

// Whether a number is a TCP port.
inline bool is_port(long long value) {
    return value >= 1 && value <= 65535;
}

}  // namespace vorn_link_detail
