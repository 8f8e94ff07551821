// The unit of a form under design, kept in step with the form as the IDE keeps it: the form
// class's fields for its components, the units their classes come from, and the event
// handlers the form's events name. Delphi units are one .pas file; C++Builder units are a
// .cpp source and its .h header.
//
// Only what the IDE manages is touched: the class's first section (Delphi, before
// `private`) or its `__published:` section (C++Builder), the interface's uses clause or the
// header's #include lines, and the handler bodies it adds. Every other byte stays as it was.
// A unit the model cannot follow raises UnitError when it is read; edits never leave a
// unit half changed.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/system.h"

namespace host::session {

class UnitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FormUnit {
 public:
  enum class Language { Delphi, Builder };
  struct File {
    std::filesystem::path Path;
    std::string Text;
  };

  // The unit beside formFile: NAME.pas, else NAME.cpp with its header NAME.h; nullopt when
  // neither is there. Raises UnitError when one is there but cannot be read or followed.
  static std::optional<FormUnit> Find(const std::filesystem::path& formFile,
                                      const std::string& formClass);
  // A unit from its texts: source is the .pas or .cpp file, header the .h (C++Builder only).
  // Raises UnitError when the class cannot be found or followed.
  FormUnit(Language language, std::string formClass, File source, std::optional<File> header);

  Language Lang() const noexcept { return FLanguage; }
  const File& Source() const noexcept { return FSource; }
  const File* Header() const noexcept { return FHeader ? &*FHeader : nullptr; }
  // The files whose text differs from what was read or last saved.
  std::vector<const File*> Changed() const;
  // Whether the file on disk at path holds something else than what f held when it was read
  // or last saved (another editor changed it meanwhile); a missing file holds nothing to lose.
  bool DiffersOnDisk(const File& f, const std::filesystem::path& path) const;
  void MarkSaved();
  // The files are in folder from now on (a form saved into another folder takes them along).
  void MoveTo(const std::filesystem::path& folder);

  // Fields of the form class for its components, in the managed section.
  bool HasField(const std::string& name) const;
  // Adds `Name: TClass;` (`TClass *Name;`) and the unit its class comes from, unless there.
  void AddField(const std::string& name, const std::string& className, const std::string& unit,
                bool platformUnit);
  void RemoveField(const std::string& name);
  void RenameField(const std::string& from, const std::string& to);
  // Adds the unit to the uses clause, or its header as an #include, unless already named.
  // A platform unit's header is included as <Unit.hpp>, a package's as "Unit.hpp".
  void AddUnit(const std::string& unit, bool platformUnit);

  // The methods the managed section declares.
  std::vector<std::string> Methods() const;
  bool HasMethod(const std::string& name) const;
  // Whether the method's parameters are those of events of eventType (a tkMethod type).
  bool MethodFits(const std::string& name, PTypeInfo eventType) const;
  // Declares the handler in the class and adds its empty body to the implementation.
  void AddMethod(const std::string& name, PTypeInfo eventType);
  // Renames the declaration and the body's heading; calls in the user's code are theirs.
  void RenameMethod(const std::string& from, const std::string& to);

 private:
  struct Member {
    std::size_t Begin = 0;  // the line, end of line included
    std::size_t End = 0;
    std::string Name;
    std::string Type;                 // fields: the class
    std::vector<std::string> Params;  // methods: parameter types, normalized
    bool IsMethod = false;
  };
  struct Section {
    std::size_t Begin = 0;  // the first line of the section
    std::size_t End = 0;    // the line that ends it
    std::string Indent;
    std::vector<Member> Members;
  };
  std::string& ClassText() { return FHeader ? FHeader->Text : FSource.Text; }
  const std::string& ClassText() const { return FHeader ? FHeader->Text : FSource.Text; }
  Section FindSection() const;
  const Member* FindMember(const Section& s, const std::string& name, bool method) const;
  std::string Eol() const;
  std::string ParamsText(PTypeInfo eventType) const;

  Language FLanguage;
  std::string FFormClass;
  File FSource;
  std::optional<File> FHeader;
  std::string FSavedSource;
  std::string FSavedHeader;
};

}  // namespace host::session
