#pragma once

#include "FolderPicker.h"

// The platform's folder dialog.
class DialogFolderPicker : public FolderPicker
{
public:
    QString chooseFolder(QWidget* parent, const QString& start) override;
};
