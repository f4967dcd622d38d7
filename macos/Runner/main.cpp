#include <QApplication>
#include <QLabel>
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel l("Mervane");
    l.show();
    return app.exec();
}
