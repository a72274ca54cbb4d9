#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace testsupport {

// Answers the export dialog that opens next as an operator does: the first entry of its
// filter left chosen, `typed` typed as the name in `folder`, Enter. `offered` gets the
// entries the dialog offered (nothing when no dialog opened).
inline void answerNextExportDialog(const QString &folder, const QString &typed,
                                   QStringList *offered)
{
    QTimer::singleShot(0, [folder, typed, offered] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *offered = dialog->nameFilters();
        dialog->selectNameFilter(offered->value(0));
        dialog->setDirectory(folder);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name) {
            dialog->reject();
            return;
        }
        name->selectAll();
        for (const QChar ch : typed)
            QTest::keyClick(name, ch.toLatin1());
        QTest::keyClick(name, Qt::Key_Return);
    });
}

} // namespace testsupport
