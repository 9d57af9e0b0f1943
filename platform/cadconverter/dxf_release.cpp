/*
 * Lowers an ASCII DXF drawing to the DXF of an older release. ConvertDxfRelease parses the text
 * into pairs and sections, reads the input's $ACADVER and hands the sections to ReleaseWriter.
 * ReleaseWriter rebuilds each section it keeps and drops whatever the target form cannot hold. The
 * form's flags (objects, extended data, extrusion) decide which header variables, tables, entity
 * kinds, objects and single pairs stay, using the name sets at the top. Filter and KeepPair decide
 * pair by pair. Entity turns lightweight polylines, MTEXT and ellipses into older entities through
 * helpers that take new handles from one HandleSource, so $HANDSEED is set only after every
 * section is written.
 */
#include "dxf_release.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <unordered_set>
#include <vector>

#include "dxf_release_entities.h"
#include "dxf_release_form.h"
#include "dxf_release_pairs.h"
#include "engine/model/cp1252.h"
#include "engine/model/text_routines.h"

namespace tvx::cadconverter {
namespace {

// Header variables that came with release 2000 and later whose values use
// group codes older releases have too (the rest are told by their codes).
const std::set<std::string, std::less<>> kVarsSince2000 = {
    "$DIMADEC",
    "$DIMALTRND",
    "$DIMAZIN",
    "$DIMDSEP",
    "$DIMATFIT",
    "$DIMFRAC",
    "$DIMLDRBLK",
    "$DIMLUNIT",
    "$DIMTMOVE",
    "$DIMFXL",
    "$DIMJOGANG",
    "$DIMTFILLCLR",
    "$DIMARCSYM",
    "$DIMLTYPE",
    "$DIMLTEX1",
    "$DIMLTEX2",
    "$INSUNITS",
    "$HYPERLINKBASE",
    "$STYLESHEET",
    "$FINGERPRINTGUID",
    "$VERSIONGUID",
    "$PSVPSCALE",
    "$UCSORTHOVIEW",
    "$PUCSORTHOVIEW",
    "$UCSORGTOP",
    "$UCSORGBOTTOM",
    "$UCSORGLEFT",
    "$UCSORGRIGHT",
    "$UCSORGFRONT",
    "$UCSORGBACK",
    "$PUCSORGTOP",
    "$PUCSORGBOTTOM",
    "$PUCSORGLEFT",
    "$PUCSORGRIGHT",
    "$PUCSORGFRONT",
    "$PUCSORGBACK",
    "$TDUCREATE",
    "$TDUUPDATE",
    "$PROJECTNAME",
    "$LASTSAVEDBY",
    "$REQUIREDVERSIONS",
    "$CELWEIGHT",
    "$ENDCAPS",
    "$JOINSTYLE",
    "$LWDISPLAY",
    "$XEDIT",
    "$CEPSNTYPE",
    "$CEPSNID",
    "$PSTYLEMODE",
    "$EXTNAMES",
    "$OLESTARTUP",
    "$DIMLWD",
    "$DIMLWE",
    "$UCSBASE",
    "$PUCSBASE",
    "$UCSORTHOREF",
    "$PUCSORTHOREF",
    "$XCLIPFRAME",
    "$HALOGAP",
    "$OBSCOLOR",
    "$OBSLTYPE",
    "$INTERSECTIONDISPLAY",
    "$INTERSECTIONCOLOR",
    "$DIMASSOC",
    "$SORTENTS",
    "$INDEXCTL",
    "$HIDETEXT",
    "$DWFFRAME",
    "$DGNFRAME",
    "$CMATERIAL",
    "$CETRANSPARENCY",
};
// Header variables of releases 13 and 14 that release 12 does not know.
const std::set<std::string, std::less<>> kVarsSince13 = {
    "$ACADMAINTVER", "$CMLSTYLE",   "$CMLJUST",  "$CMLSCALE", "$PROXYGRAPHICS", "$MEASUREMENT",
    "$CELTSCALE",    "$DIMTOLJ",    "$DIMTZIN",  "$DIMALTZ",  "$DIMALTTZ",      "$DIMFIT",
    "$DIMUPT",       "$DIMUNIT",    "$DIMDEC",   "$DIMTDEC",  "$DIMALTU",       "$DIMALTTD",
    "$DIMTXSTY",     "$DIMAUNIT",   "$DIMJUST",  "$DIMSD1",   "$DIMSD2",        "$TREEDEPTH",
    "$PINSBASE",     "$PELEVATION", "$HANDLING", "$HANDSEED",  // no handles below release 13 here:
                                                               // see Filter
};
// Header variables that came with release 11.
const std::set<std::string, std::less<>> kVarsSince11 = {
    "$DIMSTYLE", "$DIMCLRD",   "$DIMCLRE",   "$DIMCLRT",  "$DIMTFAC",  "$DIMGAP",
    "$TILEMODE", "$MAXACTVP",  "$PLIMCHECK", "$PEXTMIN",  "$PEXTMAX",  "$PLIMMIN",
    "$PLIMMAX",  "$PUCSNAME",  "$PUCSORG",   "$PUCSXDIR", "$PUCSYDIR", "$PSLTSCALE",
    "$UNITMODE", "$VISRETAIN", "$PLINEGEN",  "$SHADEDGE", "$SHADEDIF", "$DWGCODEPAGE",
};
// Header variables that came with release 10.
const std::set<std::string, std::less<>> kVarsSince10 = {
    "$UCSNAME",  "$UCSORG",   "$UCSXDIR", "$UCSYDIR", "$WORLDVIEW", "$UCSFOLLOW",  "$SURFTAB1",
    "$SURFTAB2", "$SURFTYPE", "$SURFU",   "$SURFV",   "$SPLFRAME",  "$SPLINETYPE", "$SPLINESEGS",
};

// Entity kinds of the release 12 format that are written the same way.
// (Its VIEWPORT keeps its view in extended data that later releases do not
// write, so paper space viewports are left out.)
const std::set<std::string, std::less<>> kEntitiesOf12 = {
    "LINE",   "POINT",  "CIRCLE",   "ARC",    "TRACE",  "SOLID",  "TEXT",   "SHAPE",     "INSERT",
    "ATTDEF", "ATTRIB", "POLYLINE", "VERTEX", "SEQEND", "3DFACE", "3DLINE", "DIMENSION",
};

// Objects releases 13 and 14 know; the others (layouts, plot styles, ...)
// came later.
const std::set<std::string, std::less<>> kObjectsOf14 = {
    "DICTIONARY",        "XRECORD",         "GROUP",
    "MLINESTYLE",        "IDBUFFER",        "IMAGEDEF",
    "IMAGEDEF_REACTOR",  "RASTERVARIABLES", "SPATIAL_FILTER",
    "SPATIAL_INDEX",     "LAYER_INDEX",     "OBJECT_PTR",
    "ACAD_PROXY_OBJECT",
};
// Entries of the named-object dictionary that name later releases' objects.
const std::set<std::string, std::less<>> kDictionaryEntriesSince2000 = {
    "ACAD_LAYOUT",       "ACAD_PLOTSTYLENAME",
    "ACAD_PLOTSETTINGS", "ACAD_MATERIAL",
    "ACAD_VISUALSTYLE",  "ACAD_COLOR",
    "ACAD_TABLESTYLE",   "ACAD_MLEADERSTYLE",
    "ACAD_SCALELIST",    "AcDbVariableDictionary",
};

// Tells KeepPair which rule set a record falls under. A table's head and its entries are kept
// apart from entities, so a DIMSTYLE head and a DIMSTYLE entry keep different pairs.
enum class Role { TableHead, TableEntry, Entity, Object, Class };

// Reads a handle as hexadecimal, and the whole text must be consumed: "1F" gives 31, while "1F "
// or an empty value gives nullopt.
std::optional<std::uint64_t> HandleValue(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

class ReleaseWriter {
 public:
  explicit ReleaseWriter(const DxfReleaseForm& form) : form_(form) {}

  // Sections keep their input order, with a made-up header put first when the input has none.
  // Returns false when any entity conversion failed; the sections that were kept are still in out.
  bool Run(const std::vector<DxfSection>& in, std::vector<DxfSection>& out) {
    // New handles start past the largest handle in the input, so an entity made here never reuses
    // one.
    handles_ = HandleSource(FirstFreeHandle(in));
    bool sawHeader = false;
    for (const DxfSection& whole : in) {
      // Outside the header, only records opened by a group 0 pair are read.
      DxfSection section{whole.Name, {}};
      // Records that do not start with a group 0 pair are dropped, except in the header, whose
      // records start with a group 9 variable name.
      for (const DxfRecord& record : whole.Records)
        if (record.front().Code == 0 || Upper(whole.Name) == "HEADER")
          section.Records.push_back(record);
      const std::string name = Upper(section.Name);
      DxfSection result{section.Name, {}};
      if (name == "HEADER") {
        sawHeader = true;
        Header(section, result.Records);
      } else if (name == "TABLES") {
        Tables(section, result.Records);
      } else if (name == "BLOCKS") {
        Blocks(section, result.Records);
      } else if (name == "ENTITIES") {
        for (const DxfRecord& record : section.Records)
          Entity(record, result.Records);
      } else if (name == "CLASSES" && form_.HasObjects()) {
        for (const DxfRecord& record : section.Records)
          if (!IsLaterObjectClass(record))
            result.Records.push_back(Filter(record, Role::Class, ""));
      } else if (name == "OBJECTS" && form_.HasObjects()) {
        Objects(section, result.Records);
      } else {
        continue;  // later sections (preview pictures, data stores) and those older ones lack
      }
      out.push_back(std::move(result));
    }
    // A header always leads the output. Header on an empty section yields just $ACADVER, plus a
    // placeholder $HANDSEED for forms with objects.
    if (!sawHeader) {
      DxfSection header{"HEADER", {}};
      Header(header, header.Records);
      out.insert(out.begin(), std::move(header));
    }
    // The seed follows the handles given out on the way.
    if (form_.HasObjects())
      for (DxfSection& section : out)
        if (Upper(section.Name) == "HEADER")
          for (DxfRecord& var : section.Records)
            if (Upper(var.front().Value) == "$HANDSEED")
              var = {{9, "$HANDSEED"}, {5, HexHandle(handles_.Peek())}};
    return !bad_;
  }

 private:
  // Scans every pair with code 5 or 105 for the largest readable handle and returns one past it,
  // or 1 when there is none. For handles "1F" and "2A" it returns 0x2B. Values at UINT64_MAX - 1
  // or above are skipped, so the + 1 cannot overflow.
  std::uint64_t FirstFreeHandle(const std::vector<DxfSection>& in) const {
    std::uint64_t next = 1;
    for (const DxfSection& section : in)
      for (const DxfRecord& record : section.Records)
        for (const DxfPair& p : record)
          if (p.Code == 5 || p.Code == 105)
            if (const auto h = HandleValue(p.Value); h && *h < UINT64_MAX - 1)
              next = std::max(next, *h + 1);
    return next;
  }

  // Release 2000 variables go first. Then any variable holding a value code at or above 280 (forms
  // with objects) or 100 (older forms) goes, comments aside, so a variable with a 370 value is
  // dropped even for release 14. For older forms the release sets are then checked, each tied to
  // one form flag.
  bool KeepVariable(const DxfRecord& var) const {
    const std::string name = Upper(var.front().Value);
    if (kVarsSince2000.count(name) != 0)
      return false;
    const std::int32_t limit = form_.HasObjects() ? 280 : 100;
    for (std::size_t i = 1; i < var.size(); ++i)
      if (var[i].Code >= limit && var[i].Code != 999)
        return false;
    if (form_.HasObjects())
      return true;
    if (kVarsSince13.count(name) != 0)
      return false;
    if (!form_.HasExtendedData() && kVarsSince11.count(name) != 0)
      return false;
    if (!form_.HasExtrusion() && kVarsSince10.count(name) != 0)
      return false;
    return true;
  }

  // Copies only records opened by a group 9 name. The first $ACADVER is rewritten to the form's
  // own tag and later ones are dropped; when there is none, it is put first. Forms with objects
  // get a $HANDSEED of 0 when it is missing, and Run overwrites that value.
  void Header(const DxfSection& section, std::vector<DxfRecord>& out) {
    bool sawVersion = false;
    bool sawSeed = false;
    for (const DxfRecord& var : section.Records) {
      if (var.front().Code != 9)
        continue;
      const std::string name = Upper(var.front().Value);
      if (name == "$ACADVER") {
        if (sawVersion)
          continue;
        sawVersion = true;
        out.push_back({{9, "$ACADVER"}, {1, form_.AcadVer}});
      } else if (KeepVariable(var)) {
        sawSeed = sawSeed || name == "$HANDSEED";
        out.push_back(var);
      }
    }
    if (!sawVersion)
      out.insert(out.begin(), {{9, "$ACADVER"}, {1, form_.AcadVer}});
    if (form_.HasObjects() && !sawSeed)
      out.push_back({{9, "$HANDSEED"}, {5, "0"}});
  }

  // A table whose kind the form lacks goes whole: its head, its entries and its ENDTAB.
  bool KeepTable(const std::string& name) const {
    const std::string u = Upper(name);
    if (u == "BLOCK_RECORD")
      return form_.HasObjects();
    if (u == "DIMSTYLE" || u == "APPID")
      return form_.HasExtendedData();
    if (u == "VPORT" || u == "UCS")
      return form_.HasExtrusion();
    return true;
  }

  // Release 12 and older reserve these names; they are no table entries there.
  bool IsReservedLineType(const DxfRecord& record, const std::string& table) const {
    if (form_.HasObjects() || table != "LTYPE")
      return false;
    const std::string* name = FindValue(record, 2);
    const std::string u = name != nullptr ? Upper(*name) : std::string();
    return u == "BYBLOCK" || u == "BYLAYER";
  }

  // Walks each TABLE … ENDTAB run, remembering the current table's upper-cased name and whether it
  // is kept. ENDTAB is written as its bare group 0 pair. keep resets after ENDTAB, so records
  // outside any table are kept and filtered with an empty table name.
  void Tables(const DxfSection& section, std::vector<DxfRecord>& out) {
    std::string table;
    bool keep = true;
    for (const DxfRecord& record : section.Records) {
      const std::string& kind = record.front().Value;
      if (kind == "TABLE") {
        const std::string* name = FindValue(record, 2);
        table = name != nullptr ? Upper(*name) : std::string();
        keep = KeepTable(table);
        if (keep)
          out.push_back(Filter(record, Role::TableHead, table));
      } else if (kind == "ENDTAB") {
        if (keep)
          out.push_back({record.front()});
        table.clear();
        keep = true;
      } else if (keep && !IsReservedLineType(record, table)) {
        out.push_back(Filter(record, Role::TableEntry, table));
      }
    }
  }

  // skip stays set from a model or paper space BLOCK through its ENDBLK, so that block's entities
  // go with it. BLOCK and ENDBLK are filtered as entities, which brings in KeepPair's BLOCK rules.
  void Blocks(const DxfSection& section, std::vector<DxfRecord>& out) {
    bool skip = false;
    for (const DxfRecord& record : section.Records) {
      const std::string& kind = record.front().Value;
      if (kind == "BLOCK") {
        // Model and paper space are no blocks in release 12 and older.
        const std::string* name = FindValue(record, 2);
        const std::string u = name != nullptr ? Upper(*name) : std::string();
        // rfind from position 0 is a prefix test, so numbered paper space blocks such as
        // "*PAPER_SPACE0" match too.
        skip = !form_.HasObjects() && (u == "*MODEL_SPACE" || u.rfind("*PAPER_SPACE", 0) == 0);
        if (!skip)
          out.push_back(Filter(record, Role::Entity, ""));
      } else if (kind == "ENDBLK") {
        if (!skip)
          out.push_back(Filter(record, Role::Entity, ""));
        skip = false;
      } else if (!skip) {
        Entity(record, out);
      }
    }
  }

  // Lightweight polylines are rewritten for any level below R14, even in forms with objects.
  // Otherwise forms with objects keep every entity kind, while older forms convert MTEXT and
  // ELLIPSE or keep only release 12 kinds. A failed conversion sets bad_ for good, so Run returns
  // false.
  void Entity(const DxfRecord& record, std::vector<DxfRecord>& out) {
    const std::string kind = Upper(record.front().Value);
    bool ok = true;
    if (kind == "LWPOLYLINE" && form_.Level < DxfLevel::R14) {
      ok = LwPolylineAsPolyline(record, form_, handles_, out);
    } else if (form_.HasObjects()) {
      out.push_back(Filter(record, Role::Entity, ""));
    } else if (kind == "MTEXT") {
      ok = MTextAsTexts(record, form_, out);
    } else if (kind == "ELLIPSE") {
      ok = EllipseAsPolyline(record, form_, handles_, out);
    } else if (kEntitiesOf12.count(kind) != 0) {
      out.push_back(Filter(record, Role::Entity, ""));
    }
    // Any other kind is unknown to release 12 and older and is left out.
    bad_ = bad_ || !ok;
  }

  // A CLASSES record is judged by its group 1 class name; a record without one stays.
  static bool IsLaterObjectClass(const DxfRecord& record) {
    const std::string* name = FindValue(record, 1);
    if (name == nullptr)
      return false;
    static const std::set<std::string, std::less<>> kLater = {
        "ACDBDICTIONARYWDFLT", "ACDBPLACEHOLDER", "LAYOUT",
        "PLOTSETTINGS",        "DICTIONARYVAR",   "SORTENTSTABLE",
        "WIPEOUTVARIABLES",    "VISUALSTYLE",     "MATERIAL",
        "TABLESTYLE",          "MLEADERSTYLE",    "SCALE",
        "CELLSTYLEMAP",        "FIELD",           "FIELDLIST"};
    return kLater.count(Upper(*name)) != 0;
  }

  void Objects(const DxfSection& section, std::vector<DxfRecord>& out) {
    // Objects of later releases go, with what they own and the dictionary
    // entries that name them.
    std::unordered_set<std::string> dropped;
    const auto handleOf = [](const DxfRecord& r) {
      const std::string* h = FindValue(r, 5);
      return h != nullptr ? Upper(*h) : std::string();
    };
    // First pass: each object of a kind outside kObjectsOf14 marks its handle as dropped. Each
    // dictionary entry named in kDictionaryEntriesSince2000 marks the handle that follows it in a
    // 350 or 360 pair.
    for (const DxfRecord& r : section.Records) {
      if (kObjectsOf14.count(Upper(r.front().Value)) == 0)
        dropped.insert(handleOf(r));
      if (Upper(r.front().Value) != "DICTIONARY")
        continue;
      for (std::size_t i = 1; i + 1 < r.size(); ++i)
        if (r[i].Code == 3 && kDictionaryEntriesSince2000.count(r[i].Value) != 0 &&
            (r[i + 1].Code == 350 || r[i + 1].Code == 360))
          dropped.insert(Upper(r[i + 1].Value));
    }
    // Repeats until a full pass adds nothing, so ownership chains of any depth go. Say A is
    // dropped, B is owned by A (330) and C by B: when C's record comes before B's, C is added only
    // on the second pass.
    for (bool grew = true; grew;) {
      grew = false;
      for (const DxfRecord& r : section.Records) {
        const std::string h = handleOf(r);
        const std::string* owner = FindValue(r, 330);
        if (owner != nullptr && dropped.count(Upper(*owner)) != 0 && dropped.insert(h).second)
          grew = true;
      }
    }
    // A record without a handle adds the empty string to the set. Removing it, together with the
    // empty check below, keeps objects of known kinds that have no handle.
    dropped.erase(std::string());
    for (const DxfRecord& r : section.Records) {
      const std::string h = handleOf(r);
      if (kObjectsOf14.count(Upper(r.front().Value)) == 0 || (!h.empty() && dropped.count(h) != 0))
        continue;
      DxfRecord kept = Filter(r, Role::Object, "");
      // Releases 13 and 14 name an object's owner among its reactors only.
      const std::string* owner = FindValue(r, 330);
      const bool hasReactors = std::any_of(r.begin(), r.end(), [](const DxfPair& q) {
        return q.Code == 102 && q.Value == "{ACAD_REACTORS";
      });
      // Filter drops every bare 330 pair, so the owner is put back as a reactor group right after
      // the leading handle pairs; an owner of "0" means none. For example, 0 GROUP, 5 2F, 330 D
      // becomes 0 GROUP, 5 2F, 102 {ACAD_REACTORS, 330 D, 102 }.
      if (owner != nullptr && *owner != "0" && !hasReactors) {
        std::size_t at = 1;
        while (at < kept.size() && kept[at].Code == 5)
          ++at;
        kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at),
                    {{102, "{ACAD_REACTORS"}, {330, *owner}, {102, "}"}});
      }
      // Each entry is a group 3 name followed by its 350 or 360 handle. Both pairs go when the
      // handle was dropped or the name belongs to a later release; a name not followed by such a
      // handle stays.
      if (Upper(kept.front().Value) == "DICTIONARY") {
        DxfRecord pruned{kept.front()};
        for (std::size_t i = 1; i < kept.size(); ++i) {
          if (kept[i].Code == 3 && i + 1 < kept.size() &&
              (kept[i + 1].Code == 350 || kept[i + 1].Code == 360) &&
              (dropped.count(Upper(kept[i + 1].Value)) != 0 ||
               kDictionaryEntriesSince2000.count(kept[i].Value) != 0)) {
            ++i;
            continue;
          }
          pruned.push_back(kept[i]);
        }
        kept = std::move(pruned);
      }
      out.push_back(std::move(kept));
    }
  }

  // Decides one pair outside extended data and 102 groups, which Filter handles itself. Forms with
  // objects drop the listed later codes everywhere, plus a few per role. Older forms keep comments
  // (999), codes below 100 with some exceptions, DIMSTYLE entries' 140–147 and 170–178, and
  // 210–239 when the form has extrusion; they drop every other code of 100 and above.
  bool KeepPair(const DxfPair& p, std::string_view kind, Role role, std::string_view table) const {
    const std::int32_t code = p.Code;
    // Bare 330 pairs go here. Owners inside reactor groups survive because Filter copies those
    // groups whole.
    if (form_.HasObjects()) {
      if (code == 330 || code == 347 || code == 348 || (code >= 370 && code <= 399) ||
          (code >= 420 && code <= 449))
        return false;
      switch (role) {
        case Role::TableHead:
          return !(table == "DIMSTYLE" &&
                   (code == 71 || code == 340 || (code == 100 && p.Value == "AcDbDimStyleTable")));
        case Role::TableEntry:
          if (kind == "LAYER")
            return code != 290;
          if (kind == "BLOCK_RECORD")
            return code != 340 && code != 310 && code != 70 && code != 280 && code != 281;
          return true;
        case Role::Entity:
          if (kind == "MTEXT")
            return code != 73 && code != 44;
          if (kind == "DIMENSION")
            return code != 71 && code != 72 && code != 41;
          return true;
        case Role::Object:
          if (kind == "DICTIONARY")
            return code != 280 && code != 281;
          return true;
        case Role::Class:
          return code != 91;
      }
      return true;
    }
    // Release 12 and older: no handles, subclasses or object references.
    if (code == 999)
      return true;
    // An older table head keeps only its group 2 and group 70 pairs.
    if (role == Role::TableHead)
      return code == 2 || code == 70;
    const bool dimStyle = role == Role::TableEntry && kind == "DIMSTYLE";
    if (code == 5)
      return dimStyle;  // there it is the arrow block's name
    if (code < 100) {
      if (code == 67)
        return form_.HasExtendedData();
      if (role == Role::Entity && kind == "DIMENSION") {
        if (code == 71 || code == 72 || code == 41 || code == 42)
          return false;
        if (code == 3)
          return form_.HasExtendedData();
      }
      if (role == Role::Entity && kind == "BLOCK" && (code == 1 || code == 3))
        return form_.HasExtendedData();
      return true;
    }
    if (dimStyle && ((code >= 140 && code <= 147) || (code >= 170 && code <= 178)))
      return true;
    if (code >= 210 && code <= 239)
      return form_.HasExtrusion();
    return false;
  }

  // Always keeps the record's group 0 pair. Extended data (codes from 1000) runs to the end and is
  // copied whole or not at all. A 102 group, from its { opener to the next }, is copied whole only
  // for reactor and extended-dictionary groups in forms with objects and is skipped otherwise. An
  // unclosed group runs to the record's end.
  DxfRecord Filter(const DxfRecord& record, Role role, std::string_view table) const {
    DxfRecord out{record.front()};
    const std::string kind = Upper(record.front().Value);
    for (std::size_t i = 1; i < record.size(); ++i) {
      const DxfPair& p = record[i];
      if (p.Code >= 1000) {  // extended data runs to the record's end
        if (form_.HasExtendedData())
          out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(i), record.end());
        break;
      }
      if (p.Code == 102) {
        if (p.Value.empty() || p.Value.front() != '{')
          continue;  // a stray close
        const bool keep =
            form_.HasObjects() && (p.Value == "{ACAD_REACTORS" || p.Value == "{ACAD_XDICTIONARY");
        std::size_t j = i;
        while (j + 1 < record.size() && !(record[j].Code == 102 && record[j].Value == "}"))
          ++j;
        if (keep)
          out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(i),
                     record.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        i = j;
        continue;
      }
      if (KeepPair(p, kind, role, table))
        out.push_back(p);
    }
    return out;
  }

  DxfReleaseForm form_;
  // Reseeded by Run. The polyline helpers take new handles from it, and Peek gives the next free
  // one for $HANDSEED.
  HandleSource handles_;
  // Set once any entity conversion fails and never cleared afterwards.
  bool bad_ = false;
};

// Returns the first $ACADVER's group 1 value, upper-cased, or empty when the header or the
// variable is missing.
std::string InputVersion(const std::vector<DxfSection>& sections) {
  for (const DxfSection& section : sections) {
    if (Upper(section.Name) != "HEADER")
      continue;
    for (const DxfRecord& var : section.Records)
      if (Upper(var.front().Value) == "$ACADVER")
        if (const std::string* v = FindValue(var, 1))
          return Upper(*v);
  }
  return {};
}

}  // namespace

// Returns Unsupported when the version code has no form, or, for forms with objects, when the
// input's tag is missing, not six characters long or below AC1012. Returns BadDrawing when parsing
// fails or an entity cannot be converted.
DxfReleaseStatus ConvertDxfRelease(std::string_view input, std::int32_t versionCode,
                                   std::string& output) {
  DxfReleaseForm form;
  if (!FormOfVersionCode(versionCode, form))
    return DxfReleaseStatus::Unsupported;
  std::vector<DxfSection> sections;
  {
    std::vector<DxfPair> pairs;
    if (!ParseDxfPairs(input, pairs) || !SplitDxfSections(pairs, sections))
      return DxfReleaseStatus::BadDrawing;
  }
  // A release 2000 target gets the input text unchanged, once it has parsed as a drawing.
  if (form.Level == DxfLevel::R2000) {
    output.assign(input);
    return DxfReleaseStatus::Done;
  }
  const std::string version = InputVersion(sections);
  // Releases 13 and 14 are written from a drawing that already has their
  // handles and subclasses; nothing older is raised to them.
  if (form.HasObjects() && (version.size() != 6 || version < "AC1012"))
    return DxfReleaseStatus::Unsupported;
  // Values of inputs tagged AC1021 or later are treated as UTF-8 and turned into Windows-1252
  // before writing. The tags are compared as text, which orders them correctly because both have
  // six characters: "AC1018" < "AC1021".
  if (version.size() == 6 && version >= "AC1021")
    for (DxfSection& section : sections)
      for (DxfRecord& record : section.Records)
        for (DxfPair& p : record)
          p.Value = Utf8ToWindows1252(p.Value);

  std::vector<DxfSection> result;
  ReleaseWriter writer(form);
  if (!writer.Run(sections, result))
    return DxfReleaseStatus::BadDrawing;
  output = FormatDxf(result);
  return DxfReleaseStatus::Done;
}

}  // namespace tvx::cadconverter
