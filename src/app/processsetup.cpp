#include "app/processsetup.h"

#include <QByteArray>
#include <QtGlobal>

void setUpProcess()
{
    // Without TZ, the C library looks at /etc/localtime again on every conversion to local
    // time, and a list page converts hundreds of stored times: a third of a keystroke's time in
    // the search. The same zone, named so that it is read once. (Qt takes ":/etc/localtime" as
    // the system's zone too.)
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
}
