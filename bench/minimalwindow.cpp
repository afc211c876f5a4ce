// The reference for start-up: the least a Qt 6 Widgets window program does;
// with --label it also shows one line of text, which loads the fonts.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(115, 218);
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--label"))
        (new QLabel(QStringLiteral("Minimal"), &window))->move(5, 5);
    window.show();
    return QApplication::exec();
}
