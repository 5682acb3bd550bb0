// A local socket on which a running program takes short requests from later
// copies of itself, started by the same user: one line of text a connection.
#pragma once

#include <chrono>
#include <string>

// Listens at path, replacing a socket file left there. Returns the
// listening descriptor (non-blocking), or -1 with why set.
int ListenLocal(const std::string& path, std::string* why = nullptr);

// The next waiting connection from this user (non-blocking), -1 when none
// waits; connections from other users are refused on the way.
int AcceptLocal(int listener);

// Reads what has come on a connection into buffer: bytes read, 0 once the
// other end has closed, -1 when nothing more is there yet.
int ReadLocal(int connection, char* buffer, int size);

// Closes a descriptor of this file; for a listener, removes its socket file.
void CloseLocal(int descriptor, const std::string& path = std::string());

// Sends line to this user's program listening at path, trying again until
// timeout passes (the listener may still be starting). False when nobody
// took it, or when the listener runs as another user (it is sent nothing).
bool SendLocalLine(const std::string& path, const std::string& line,
                   std::chrono::milliseconds timeout);
