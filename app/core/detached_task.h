#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace zanvi {

// Runs a user action's task to its end without a waiter. Whatever it lets through (a failing
// store write, say) ends as one diagnostic line naming `what`, never as an escaped exception;
// `tell`, when given, also hears the failure's text (the console, for the connect flow).
void runDetached(QCoro::Task<void> task, QString what,
                 std::function<void(const QString&)> tell = {});

}  // namespace zanvi
