// The start-up baseline: a bare Qt Widgets program that shows one empty
// dialog titled like the client's login dialog.
#include <QApplication>
#include <QDialog>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Login"));
    dialog.show();
    return app.exec();
}
