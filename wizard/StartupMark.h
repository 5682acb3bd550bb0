// ZV_STARTUP_MARK=1 makes a program say on stderr, in one line, when its
// first window has been painted, so that its start can be timed from
// outside. Header only, on Qt alone: the one-dialog program the start is
// timed against marks its window the same way.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>

class CStartupMark : public QObject {
public:
    // The line is "<program>: first window shown".
    static constexpr const char* TEXT = "first window shown";

    // Call once the application object exists; does nothing unless asked.
    static void InstallIfAsked(const char* program) {
        const char* asked = std::getenv("ZV_STARTUP_MARK");
        QCoreApplication* app = QCoreApplication::instance();
        if (app && asked && std::strcmp(asked, "1") == 0) {
            app->installEventFilter(new CStartupMark(program, app));
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = event->type() == QEvent::Expose ? qobject_cast<QWindow*>(watched) : nullptr;
        if (!m_bSeen && window && window->isExposed()) {
            m_bSeen = true;
            // A widget window paints while it handles the expose, so the
            // next turn of the event loop comes after the first frame.
            QTimer::singleShot(0, this, [this] {
                std::fprintf(stderr, "%s: %s\n", m_program, TEXT);
                std::fflush(stderr);
                deleteLater();
            });
        }
        return false;
    }

private:
    CStartupMark(const char* program, QObject* parent) : QObject(parent), m_program(program) {}

    const char* m_program;
    bool m_bSeen = false;
};
