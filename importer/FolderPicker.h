#pragma once

#include <QString>

class QWidget;

// The folder chooser behind the folder edits.
class FolderPicker
{
public:
    virtual ~FolderPicker() = default;
    // The chosen folder, or an empty text when the user cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& start) = 0;
};
