// zvdialog-preview ID OUT.png: draws dialog template ID (pages with their
// frame) as it comes out of its file, for checking a template while editing it.
#include "wizard/DialogTemplate.h"

#include <QApplication>

#include <cstdio>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zvdialog-preview DIALOG-ID OUT.png\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int id = std::atoi(argv[1]);
    QWidget form;
    if (IsPageTemplate(id)) {
        SetupPageFrame(&form);
    }
    if (!SetupDialogTemplate(id, &form)) {
        std::fprintf(stderr, "zvdialog-preview: no dialog template %d\n", id);
        return 1;
    }
    form.show();
    if (!form.grab().save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "zvdialog-preview: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
