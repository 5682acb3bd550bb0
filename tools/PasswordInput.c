/*
 * The tools' password input: a line from a stream, or the terminal with the
 * echo off.
 */
#define _POSIX_C_SOURCE 200809L

#include "tools/PasswordInput.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

void PasswordWipe(char* secret, size_t size) {
    /* Writing through a volatile pointer makes each zero a real store; a plain memset on a buffer
       that is not read again may be optimised away. */
    volatile char* p = secret;
    while (size-- > 0) {
        *p++ = 0;
    }
}

int PasswordReadLine(FILE* in, char* password, size_t size, const char** why) {
    size_t length;
    if (fgets(password, (int)size, in) == NULL) {
        *why = "no password could be read";
        return 0;
    }
    length = strlen(password);
    if (length > 0 && password[length - 1] == '\n') {
        password[--length] = '\0';
        if (length > 0 && password[length - 1] == '\r') {
            password[--length] = '\0';
        }
    } else if (!feof(in)) {
        /* fgets filled the buffer before the line ended. The rest is read off, or the next read
           from this stream would start in the middle of this line. */
        int c;
        while ((c = fgetc(in)) != EOF && c != '\n') {
        }
        *why = "the password is longer than 255 bytes";
        return 0;
    }
    /* A buffer of PASSWORD_BUFFER (258) bytes takes 257 characters: 255 with CR LF pass, while 256
       with a bare line feed also fit and are refused here. */
    if (length > PASSWORD_MAX_LENGTH) {
        *why = "the password is longer than 255 bytes";
        return 0;
    }
    return 1;
}

/* The terminal's settings while the password is read, so that an interrupt
 * does not leave it without echo. */
static struct termios g_savedTerminal;
static volatile sig_atomic_t g_terminalFd = -1;

static void RestoreTerminalAndDie(int signalNumber) {
    if (g_terminalFd >= 0) {
        tcsetattr(g_terminalFd, TCSAFLUSH, &g_savedTerminal);
    }
    signal(signalNumber, SIG_DFL);
    /* The signal is blocked while its handler runs, so it stays pending and ends the process by
       the default action once the handler returns. */
    raise(signalNumber);
}

int PasswordAskTerminal(const char* prompt, char* password, size_t size, const char** why) {
    struct termios saved, quiet;
    FILE* tty;
    int fd, ok, echoOff;
    fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 || (tty = fdopen(fd, "r+")) == NULL) {
        if (fd >= 0) {
            close(fd);
        }
        *why = "no terminal to ask for the password on";
        return PASSWORD_NO_TERMINAL;
    }
    setvbuf(tty, NULL, _IONBF, 0);
    echoOff = tcgetattr(fd, &saved) == 0;
    if (echoOff) {
        struct sigaction restore;
        static const int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
        size_t i;
        /* The settings are stored before the descriptor, and both before the handlers are
           installed, so a signal in between finds nothing to restore or a complete copy. */
        g_savedTerminal = saved;
        g_terminalFd = fd;
        memset(&restore, 0, sizeof restore);
        restore.sa_handler = RestoreTerminalAndDie;
        for (i = 0; i < sizeof SIGNALS / sizeof SIGNALS[0]; ++i) {
            sigaction(SIGNALS[i], &restore, NULL);
        }
        quiet = saved;
        quiet.c_lflag &= (tcflag_t) ~(ECHO | ECHOE | ECHOK);
        /* ECHONL still shows the line end, so later output starts on a new line. */
        quiet.c_lflag |= ECHONL;
        echoOff = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    if (!echoOff) {
        /* Never show a typed password: refuse rather than echo it. */
        fclose(tty);
        *why = "cannot switch off the terminal's echo; use --password-stdin";
        return 0;
    }
    fputs(prompt, tty);
    ok = PasswordReadLine(tty, password, size, why);
    tcsetattr(fd, TCSAFLUSH, &saved);
    g_terminalFd = -1;
    fclose(tty);
    return ok;
}
