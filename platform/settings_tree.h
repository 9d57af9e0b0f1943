#pragma once
// The in-memory form of one settings file and its text form:
//
//   [Software\Tarvix\Tarvix CAD\Config]
//   "Language"="English"
//   @="default value"
//   "HKEY"=hex:02,00,00,80
//
// Strings escape \\, \" and control characters. Every key is written, empty ones too.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tvx::settings {

struct Value {
  QString name;  // empty: the key's default value
  bool binary = false;
  QString text;
  QByteArray bytes;
};

struct Node {
  QString name;
  std::vector<Value> values;                    // in the order they were first written
  std::vector<std::unique_ptr<Node>> children;  // ordered by name without regard to case

  Node* child(const QString& name) const;
  Node* addChild(const QString& name);  // the existing child when there is one
  bool removeChild(const QString& name);
  Value* value(const QString& name);
  const Value* value(const QString& name) const;
  Value& setValue(const QString& name);  // the existing value when there is one
};

// Splits a key path at "\" and drops empty parts ("\Software\X\" is "Software", "X").
// Empty when the path names no key or a part holds a control character.
QStringList splitKey(const QString& key);
bool validValueName(const QString& name);

struct ParseResult {
  std::unique_ptr<Node> root;
  bool damaged = false;  // some line was not understood and was left out
};

ParseResult parse(const QByteArray& text);
QByteArray serialize(const Node& root);

}  // namespace tvx::settings
