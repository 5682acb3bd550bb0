/*
 * Carries posted messages and timers over to Qt's event loop through a plain QObject, the
 * receiver. Lambdas invoked on it run in its thread and call Dispatch there. Since the timer
 * lambdas run there too, m_timers needs no lock.
 */
#include "platform/QtMessageTarget.h"

#include <QObject>
#include <QTimer>

namespace zv {

CQtMessageTarget::CQtMessageTarget() : m_pReceiver(std::make_unique<QObject>()) {
    Enlist();
}

CQtMessageTarget::CQtMessageTarget(Handler handler) : m_pReceiver(std::make_unique<QObject>()) {
    SetHandler(std::move(handler));
    Enlist();
}

CQtMessageTarget::~CQtMessageTarget() {
    Retire();
    // The timers are children of the receiver and go with it.
    m_pReceiver.reset();
}

void CQtMessageTarget::Enqueue(const Message& message) {
    QMetaObject::invokeMethod(
        m_pReceiver.get(), [this, message] { Dispatch(message); }, Qt::QueuedConnection);
}

// True means accepted: a call from another thread returns before the timer has started.
bool CQtMessageTarget::SetTimer(unsigned int id, std::chrono::milliseconds interval) {
    // Timers belong to the owner's thread; a worker's request is queued there.
    QMetaObject::invokeMethod(
        m_pReceiver.get(),
        [this, id, interval] {
            QTimer*& timer = m_timers[id];
            if (!timer) {
                timer = new QTimer(m_pReceiver.get());
                // Connected only on creation. A second SetTimer with the same id restarts this
                // timer with the new interval and must not double its messages.
                QObject::connect(timer, &QTimer::timeout, m_pReceiver.get(),
                                 [this, id] { Dispatch(Message{MSG_TIMER, id, 0}); });
            }
            timer->start(interval);
        },
        Qt::AutoConnection);
    return true;
}

bool CQtMessageTarget::KillTimer(unsigned int id) {
    QMetaObject::invokeMethod(
        m_pReceiver.get(),
        [this, id] {
            auto it = m_timers.find(id);
            if (it != m_timers.end()) {
                // The stopped timer stays in the map for the next SetTimer.
                it->second->stop();
            }
        },
        Qt::AutoConnection);
    return true;
}

}  // namespace zv
