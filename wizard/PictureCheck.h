// ZV_CHECK_PICTURES=1 zvcfgwiz: loads every picture the wizard carries, the
// way the wizard loads it, and names each one that does not load. The
// pictures come through Qt's image plugins, which the program does not link,
// so only this shows that an installation lacks one.
#pragma once

#include <QStringList>

class QTextStream;

// The pictures that did not load, as resource paths.
QStringList PicturesThatFail();

// Writes one line per failed picture to err; the exit code of the check
// (0: every picture loads).
int CheckPictures(QTextStream& err);
