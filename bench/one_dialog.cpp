// The least a Qt Widgets program does to put a window up: one dialog with a
// line of text and a button. bench_start times the wizard's start against it.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "wizard/StartupMark.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CStartupMark::InstallIfAsked("zvbench_one_dialog");
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Hello")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
