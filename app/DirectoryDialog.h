#pragma once
// The folder chooser: besides picking an existing folder, a name typed into its "Directory:"
// field that does not exist yet is created after asking.

#include <QFileDialog>

class DirectoryDialog : public QFileDialog {
public:
    DirectoryDialog(QWidget* parent, const QString& startDir);
    // The chosen folder, or empty when cancelled.
    static QString choose(QWidget* parent, const QString& startDir);

    void accept() override;
};
