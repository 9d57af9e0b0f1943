/*
 * Holds a settings tree in memory and turns it to and from text. A header line "[a\b]" makes that
 * key path, and each value line below it sets a value: a quoted string, or a "hex:" byte list,
 * with "@" naming the key's default value. Parsing never fails outright: a bad header or value
 * line is skipped and the result is marked damaged. Names match without regard to case. Children
 * made by addChild stay sorted the same way, and serialize writes them depth first in that order.
 */
#include "platform/settings_tree.h"

#include <algorithm>

namespace tvx::settings {
namespace {

bool sameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Control characters here are the codes below 0x20 plus 0x7f; any one of them makes a key part or
// value name invalid.
bool hasControl(const QString& s) {
  return std::any_of(s.begin(), s.end(),
                     [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// Escapes the UTF-8 bytes, so multibyte characters pass through unchanged, since their bytes are
// all 0x80 or above. Any other control byte becomes "\x" with two lowercase hex digits, e.g. 0x01
// gives "\x01", which unquote reads back.
QByteArray quoted(const QString& s) {
  QByteArray out = "\"";
  const QByteArray utf8 = s.toUtf8();
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          static const char hex[] = "0123456789abcdef";
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Reads a quoted string at `pos`; on success `pos` is just past the closing quote.
bool unquote(const QByteArray& line, qsizetype& pos, QString& out) {
  if (pos >= line.size() || line[pos] != '"')
    return false;
  // Decoded bytes are gathered raw and converted from UTF-8 once at the closing quote, so an
  // escaped byte can join its neighbours into one character.
  QByteArray raw;
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      out = QString::fromUtf8(raw);
      return true;
    }
    if (c != '\\') {
      raw += c;
      continue;
    }
    if (++pos >= line.size())
      return false;
    switch (line[pos]) {
      case '\\':
        raw += '\\';
        break;
      case '"':
        raw += '"';
        break;
      case 'n':
        raw += '\n';
        break;
      case 'r':
        raw += '\r';
        break;
      case 't':
        raw += '\t';
        break;
      case 'x': {
        // Both hex digits must lie at pos+1 and pos+2 inside the line; a line ending earlier is
        // rejected.
        if (pos + 2 >= line.size())
          return false;
        const int hi = hexDigit(line[pos + 1]), lo = hexDigit(line[pos + 2]);
        if (hi < 0 || lo < 0)
          return false;
        raw += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default:
        return false;
    }
  }
  // The line ended with no closing quote.
  return false;
}

// "hex:01,02,ff" (an empty list is "hex:").
bool parseHex(const QByteArray& s, QByteArray& out) {
  if (!s.startsWith("hex:"))
    return false;
  // "hex:" followed only by blanks is an empty value. Every entry must be exactly two digits, so
  // "hex:1" or "hex:01,,02" fail.
  const QByteArray list = s.mid(4).trimmed();
  if (list.isEmpty())
    return true;
  for (const QByteArray& part : list.split(',')) {
    const QByteArray p = part.trimmed();
    if (p.size() != 2)
      return false;
    const int hi = hexDigit(p[0]), lo = hexDigit(p[1]);
    if (hi < 0 || lo < 0)
      return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// An empty quoted name is rejected, so "@" is the only spelling of the default value. No blanks
// are allowed around '=': a line such as "a" = "x" fails.
bool parseValueLine(const QByteArray& line, Value& v) {
  qsizetype pos = 0;
  if (line.startsWith('@')) {
    pos = 1;
  } else if (!unquote(line, pos, v.name) || !validValueName(v.name) || v.name.isEmpty()) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=')
    return false;
  ++pos;
  // A quote after '=' means text, which must be followed by blanks only; anything else is read as
  // a hex byte list.
  if (pos < line.size() && line[pos] == '"') {
    if (!unquote(line, pos, v.text))
      return false;
    return line.mid(pos).trimmed().isEmpty();
  }
  v.binary = true;
  return parseHex(line.mid(pos).trimmed(), v.bytes);
}

void write(const Node& node, const QString& path, QByteArray& out) {
  // The root writes no header. Every other key writes one even with no values, so empty keys
  // survive a round trip.
  if (!path.isEmpty()) {
    out += '[' + path.toUtf8() + "]\n";
    for (const Value& v : node.values) {
      out += v.name.isEmpty() ? QByteArray("@") : quoted(v.name);
      out += '=';
      if (v.binary) {
        out += "hex:";
        for (qsizetype i = 0; i < v.bytes.size(); ++i) {
          if (i)
            out += ',';
          // Each byte becomes two lowercase hex digits, the form parseHex expects.
          out += QByteArray(1, v.bytes[i]).toHex();
        }
      } else {
        out += quoted(v.text);
      }
      out += '\n';
    }
    out += '\n';
  }
  for (const auto& c : node.children)
    write(*c, path.isEmpty() ? c->name : path + QLatin1Char('\\') + c->name, out);
}

}  // namespace

Node* Node::child(const QString& n) const {
  for (const auto& c : children)
    if (sameName(c->name, n))
      return c.get();
  return nullptr;
}

Node* Node::addChild(const QString& n) {
  if (Node* c = child(n))
    return c;
  // Inserts before the first name that sorts after `n`, keeping the children ordered.
  auto it = std::find_if(children.begin(), children.end(), [&](const std::unique_ptr<Node>& c) {
    return c->name.compare(n, Qt::CaseInsensitive) > 0;
  });
  auto node = std::make_unique<Node>();
  node->name = n;
  return children.insert(it, std::move(node))->get();
}

bool Node::removeChild(const QString& n) {
  auto it = std::find_if(children.begin(), children.end(),
                         [&](const std::unique_ptr<Node>& c) { return sameName(c->name, n); });
  if (it == children.end())
    return false;
  children.erase(it);
  return true;
}

Value* Node::value(const QString& n) {
  for (Value& v : values)
    if (sameName(v.name, n))
      return &v;
  return nullptr;
}

const Value* Node::value(const QString& n) const {
  return const_cast<Node*>(this)->value(n);
}

// An existing value is returned with its first spelling, so writing "Size" over "size" keeps
// "size".
Value& Node::setValue(const QString& n) {
  if (Value* v = value(n))
    return *v;
  values.push_back(Value{n, false, {}, {}});
  return values.back();
}

QStringList splitKey(const QString& key) {
  // Empty parts are dropped, so "\A\\B" gives A and B. A control character anywhere rejects the
  // whole key with an empty list, which callers treat as invalid.
  QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  for (const QString& p : parts)
    if (hasControl(p))
      return {};
  return parts;
}

bool validValueName(const QString& name) {
  return !hasControl(name);
}

ParseResult parse(const QByteArray& text) {
  ParseResult r;
  r.root = std::make_unique<Node>();
  Node* current = nullptr;
  for (const QByteArray& raw : text.split('\n')) {
    // Trimming also drops a trailing '\r', so files with CRLF line ends read the same.
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(';'))
      continue;
    if (line.startsWith('[')) {
      current = nullptr;
      // For "[a]" the slice mid(1, 1) is "a". A line without ']' or with "[]" yields no parts.
      const QStringList parts = line.endsWith(']')
                                    ? splitKey(QString::fromUtf8(line.mid(1, line.size() - 2)))
                                    : QStringList();
      if (parts.isEmpty()) {
        r.damaged = true;  // the values under a bad header are dropped with it
        continue;
      }
      current = r.root.get();
      for (const QString& p : parts)
        current = current->addChild(p);
      continue;
    }
    Value v;
    if (!current || !parseValueLine(line, v)) {
      r.damaged = true;
      continue;
    }
    // A repeated name replaces the earlier value whole, spelling included. A repeated header adds
    // to the same key.
    current->setValue(v.name) = v;
  }
  return r;
}

QByteArray serialize(const Node& root) {
  // The first line starts with ';', so parse skips it.
  QByteArray out = "; Tarvix settings\n\n";
  write(root, QString(), out);
  return out;
}

}  // namespace tvx::settings
