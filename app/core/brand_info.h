/*
 * Keeps two captions handed in at construction and offers them, with a version line, as read-only
 * Qt properties. All three are CONSTANT, so no change signal exists and a binding is not told of
 * later changes.
 */
#pragma once

#include <QObject>
#include <QString>

#include "app/core/platform_word.h"

namespace zanvi {

// The operator's brand captions of this build, for the views.
class BrandInfo : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString siteCaption READ siteCaption CONSTANT)
  Q_PROPERTY(QString tagline READ tagline CONSTANT)
  Q_PROPERTY(QString versionCaption READ versionCaption CONSTANT)

 public:
  BrandInfo(QString siteCaption, QString tagline, QObject* parent = nullptr)
      : QObject(parent), _siteCaption(std::move(siteCaption)), _tagline(std::move(tagline)) {}

  QString siteCaption() const { return _siteCaption; }
  QString tagline() const { return _tagline; }
  // Static, as it depends on no instance state.
  static QString versionCaption() { return QStringLiteral("v0.2.1 · ") + platformWord(); }

 private:
  QString _siteCaption;
  QString _tagline;
};

}  // namespace zanvi
