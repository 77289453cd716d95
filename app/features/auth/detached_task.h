#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace zanvi {

// Runs a user action's task to its end without a waiter. Whatever it lets through (a failing
// store write, say) ends as one diagnostic line naming `what`, never as an escaped exception.
void runDetached(QCoro::Task<void> task, QString what);

}  // namespace zanvi
