#include "app/DirectoryDialog.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>

DirectoryDialog::DirectoryDialog(QWidget* parent, const QString& startDir)
    : QFileDialog(parent, QStringLiteral("Select Directory"), startDir) {
    // Qt's own dialog everywhere, so that the typed-name rule below always applies.
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    setLabelText(QFileDialog::FileName, QStringLiteral("Directory:"));
}

QString DirectoryDialog::choose(QWidget* parent, const QString& startDir) {
    DirectoryDialog dialog(parent, startDir);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return QDir::cleanPath(dialog.selectedFiles().first());
}

void DirectoryDialog::accept() {
    auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QString typed = field ? field->text().trimmed() : QString();
    // Users are told to "add \yournewdir": a leading backslash names a folder in this one.
    while (typed.startsWith(QChar('\\')))
        typed.remove(0, 1);
    // Spaces around a folder's name are not seen in a list: "Plant Logs /2024" means the
    // folder "Plant Logs" that is there, not a second one called "Plant Logs ".
    QStringList parts = typed.split(QChar('/'));
    for (QString& part : parts)
        part = part.trimmed();
    typed = parts.join(QChar('/'));
    if (!typed.isEmpty()) {
        const QString path = QDir(directory()).absoluteFilePath(typed);
        if (!QFileInfo(path).exists()) {
            const auto answer = QMessageBox::question(
                this, windowTitle(), QStringLiteral("Create the directory ") + path + '?',
                QMessageBox::Yes | QMessageBox::No);
            if (answer != QMessageBox::Yes) return;
            if (!QDir().mkpath(path)) {
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("Could not create ") + path);
                return;
            }
        }
        if (field) field->setText(QDir::toNativeSeparators(path));
    }
    QFileDialog::accept();
}
