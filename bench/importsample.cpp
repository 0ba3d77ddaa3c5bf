// Writes the sample workbook of the standard material layout:
//   build/bin/signshop-importsample docs/物料导入格式.xlsx
#include "materials/materialimportsample.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly one argument, the output path, is accepted; any other count prints the usage line
    // and exits with 2.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: signshop-importsample FILE.xlsx\n");
        return 2;
    }
    // A failed write exits with 1, so scripts can tell it apart from a usage error.
    if (!MaterialImportSample::write(args.at(1))) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
