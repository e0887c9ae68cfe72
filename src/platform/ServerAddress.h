// Where the game's servers are when the command line says otherwise: the
// central server (--center) and the announcement's web server (--announcement).
// Set once by the entry point before start-up; read by the start screen and
// the client driver.
#pragma once

#include <string>

namespace platform {

// "HOST:PORT" with a non-empty host and a port of 1 to 65535; false otherwise.
bool parseHostPort(const std::string& text, std::string& host, int& port);

// False (and nothing changes) for a malformed address; "" clears the override.
bool setCenterServerOverride(const std::string& hostPort);
// True when an override is set; then host and port are filled.
bool centerServerOverride(std::string& host, int& port);

bool setAnnouncementServerOverride(const std::string& hostPort);
// "HOST:PORT", or "" when not overridden.
std::string announcementServerOverride();

} // namespace platform
