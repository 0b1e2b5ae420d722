// The folder chooser as a user meets it: a folder typed as the message tells ("\name") that
// does not exist is created after asking, and No creates nothing.
#include "app/DirectoryDialog.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// Types `name` into the open chooser, accepts it, and answers the question that follows.
void typeAndAnswer(const QString& name, QMessageBox::StandardButton answer) {
    QTimer::singleShot(0, [name, answer] {
        auto* dialog = dynamic_cast<DirectoryDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTimer::singleShot(0, [answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->button(answer)->click();
            // After No the chooser stays open: the user then cancels it.
            if (answer == QMessageBox::No)
                QTimer::singleShot(0, [] {
                    auto* d = dynamic_cast<DirectoryDialog*>(QApplication::activeModalWidget());
                    ASSERT_NE(d, nullptr) << "the chooser stays open after No";
                    d->reject();
                });
        });
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        field->setText(name);
        dialog->accept();
    });
}

TEST(DirectoryDialog, ATypedNewFolderIsCreatedAfterAsking) {
    TempDir root;
    typeAndAnswer("\\\\plant logs", QMessageBox::Yes);
    EXPECT_EQ(DirectoryDialog::choose(nullptr, root.path()), root.file("plant logs"));
    EXPECT_TRUE(QFileInfo(root.file("plant logs")).isDir());

    typeAndAnswer("not wanted", QMessageBox::No);
    EXPECT_EQ(DirectoryDialog::choose(nullptr, root.path()), QString());
    EXPECT_FALSE(QFileInfo::exists(root.file("not wanted")));
}

TEST(DirectoryDialog, SpacesAroundATypedFolderNameMakeNoSecondFolder) {
    TempDir root;
    QDir().mkpath(root.file("Plant Logs"));
    typeAndAnswer("  Plant Logs  /2024  ", QMessageBox::Yes);
    EXPECT_EQ(DirectoryDialog::choose(nullptr, root.path()), root.file("Plant Logs/2024"));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"Plant Logs"});
    EXPECT_TRUE(QFileInfo(root.file("Plant Logs/2024")).isDir());
}

TEST(DirectoryDialog, AnExistingFolderIsChosenWithoutAQuestion) {
    TempDir root;
    QDir().mkpath(root.file("existing"));
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<DirectoryDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("existing");
        dialog->accept();
    });
    EXPECT_EQ(DirectoryDialog::choose(nullptr, root.path()), root.file("existing"));
}
} // namespace
