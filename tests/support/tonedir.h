#pragma once

#include "tool/dtmf.h"

#include <QTemporaryDir>

// A fresh folder holding the sixteen generated tone files.
class ToneDir {
public:
    explicit ToneDir(const ToneTiming& timing = {}) { MakeToneFiles(dir_.path().toStdString(), timing); }
    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};
