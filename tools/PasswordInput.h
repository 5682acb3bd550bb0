/*
 * Reading a device password for the command-line tools: from a stream (one
 * line, its end taken off) or from the terminal with the echo off.
 * Plain C11, shared by nvdxfind and zvsetup.
 */
#ifndef ZV_TOOLS_PASSWORD_INPUT_H
#define ZV_TOOLS_PASSWORD_INPUT_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The length byte of the discovery protocol caps a password at 255 bytes;
 * a buffer for one holds PASSWORD_BUFFER bytes (the line end and the
 * terminator besides). */
#define PASSWORD_MAX_LENGTH 255
#define PASSWORD_BUFFER (PASSWORD_MAX_LENGTH + 3)
/* PasswordAskTerminal's answer when there is no terminal at all. */
#define PASSWORD_NO_TERMINAL (-1)

/* Overwrites a secret so that it does not linger in memory. */
void PasswordWipe(char* secret, size_t size);

/* Reads one line (without its end) into password, which holds size bytes;
 * 0 when nothing could be read or the line is longer than
 * PASSWORD_MAX_LENGTH bytes (*why then says which). */
int PasswordReadLine(FILE* in, char* password, size_t size, const char** why);

/* Asks on /dev/tty with prompt, the echo off (restored on an interrupt too),
 * and reads the answer as PasswordReadLine does: 1 when read, 0 when not,
 * PASSWORD_NO_TERMINAL without a terminal. Refuses rather than echo. */
int PasswordAskTerminal(const char* prompt, char* password, size_t size, const char** why);

#ifdef __cplusplus
}
#endif

#endif
