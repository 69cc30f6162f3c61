// Answers every message box the code under test shows, with one button, and keeps their
// texts: a modal box would otherwise wait for a user who is not there.

#ifndef OVRIX_MESSAGEBOXANSWERER_H
#define OVRIX_MESSAGEBOXANSWERER_H

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

struct MessageBoxAnswerer {
    QTimer timer;
    int answered = 0;
    QStringList texts;
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                ++answered;
                box->done(answer);
            }
        });
        timer.start();
    }
};

#endif // OVRIX_MESSAGEBOXANSWERER_H
