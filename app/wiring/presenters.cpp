/*
 * Keeps the shared objects by reference and marks presenters as C++-owned, which stops the
 * JavaScript garbage collector from deleting them. Null is ignored.
 */
#include "app/wiring/presenters.h"

#include <QQmlEngine>

namespace zanvi {

Presenters::Presenters(AppObjects& objects, QObject* parent) : QObject(parent), _objects(objects) {}

void Presenters::keepByCpp(QObject* presenter) {
  if (presenter != nullptr) {
    QQmlEngine::setObjectOwnership(presenter, QQmlEngine::CppOwnership);
  }
}

}  // namespace zanvi
