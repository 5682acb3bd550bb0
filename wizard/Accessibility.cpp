/*
 * Lets a widget carry an accessible role in a dynamic property and filters focus events while a
 * hold lives. SetAccessibleRole stores the role, and RoleFactory reads it back when Qt builds the
 * widget's interface. The hold works by swapping Qt's single update handler, so that handler and
 * g_heldHandler are state shared by nested holds.
 */
#include "wizard/Accessibility.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

namespace {

const char* const ROLE_PROPERTY = "accessibleRole";
const char* const FOCUS_PROPERTY = "accessibleFocus";

// The given role; a label still reads as its text.
class CRoleAccessible : public QAccessibleWidget {
public:
    CRoleAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (const auto* label = qobject_cast<const QLabel*>(widget())) {
                QString name = label->text();
                // Drops an ampersand that no other follows: "&Name" gives "Name", and "A && B"
                // gives "A & B".
                name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
                return name.trimmed();
            }
        }
        return QAccessibleWidget::text(t);
    }
    // A part drawn inside another control has the focus when that control
    // says so.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->property(FOCUS_PROPERTY).toBool() && widget()->parentWidget() &&
            widget()->parentWidget()->hasFocus()) {
            state.focusable = true;
            state.focused = true;
        }
        return state;
    }
};

QAccessibleInterface* RoleFactory(const QString& className, QObject* object) {
    // Qt asks with the object's own class name first, then with its base classes. Only the first
    // is answered; null leaves the widget to Qt's other factories.
    if (!object || !object->isWidgetType() ||
        className != QLatin1String(object->metaObject()->className())) {
        return nullptr;
    }
    const QVariant role = object->property(ROLE_PROPERTY);
    if (!role.isValid()) {
        return nullptr;
    }
    return new CRoleAccessible(static_cast<QWidget*>(object),
                               static_cast<QAccessible::Role>(role.toInt()));
}

QAccessible::UpdateHandler g_heldHandler = nullptr;

void HoldFocusEvents(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus) {
        return;
    }
    // Passed on as if no handler were in place.
    const QAccessible::UpdateHandler self = QAccessible::installUpdateHandler(g_heldHandler);
    // updateAccessibility calls the installed handler, so with this function still in place it
    // would call itself without end.
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(self);
}

}  // namespace

CAccessibleFocusHold::CAccessibleFocusHold() {
    m_previous = QAccessible::installUpdateHandler(HoldFocusEvents);
    if (m_previous == HoldFocusEvents) {
        // Held already by an outer hold; it lets go.
        return;
    }
    // Reached by the outermost hold only; a nested one would store HoldFocusEvents here as its own
    // target.
    g_heldHandler = m_previous;
    m_held = true;
}

CAccessibleFocusHold::~CAccessibleFocusHold() {
    // Holds must end in reverse order, since the outermost one restores the handler for all.
    if (m_held) {
        QAccessible::installUpdateHandler(m_previous);
        g_heldHandler = nullptr;
    }
}

void SetAccessibleRole(QWidget* w, QAccessible::Role role) {
    static const bool installed = (QAccessible::installFactory(RoleFactory), true);
    Q_UNUSED(installed);
    if (!w) {
        return;
    }
    w->setProperty(ROLE_PROPERTY, static_cast<int>(role));
    // An interface made before (by naming the controls, say) is made anew.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(w);
    // The property is set before the query because the query itself may build the interface, which
    // then has the role already.
    if (made && made->role() != role) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void NotifyAccessibleFocus(QWidget* w) {
    if (w && QAccessible::isActive()) {
        QAccessibleEvent event(w, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}
