#include "forms/Layout.h"

#include <charconv>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "forms/Bevel.h"
#include "forms/Button.h"
#include "forms/CheckBox.h"
#include "forms/EditBox.h"
#include "forms/Form.h"
#include "forms/Image.h"
#include "forms/Label.h"
#include "forms/ListView.h"
#include "forms/Menu.h"
#include "forms/Panel.h"
#include "forms/ProgressBar.h"
#include "forms/StatusBar.h"
#include "forms/Text.h"
#include "forms/Timer.h"

namespace tessaline::forms {
namespace {

struct Token {
  std::string text;
  bool quoted = false;
};

struct Line {
  int number = 0;
  int indent = 0;
  std::vector<Token> tokens;
};

struct Node {
  Line line;
  std::vector<Node> children;
};

// Thrown inside the loader only, and turned into the returned LayoutError at its boundary.
struct Failure {
  int line;
  std::string message;
};

[[noreturn]] void Fail(int line, std::string message) { throw Failure{line, std::move(message)}; }

std::vector<Token> Tokenize(std::string_view text, int number) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token token{"", true};
      ++i;
      bool closed = false;
      while (i < text.size()) {
        char d = text[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          if (i >= text.size() || (text[i] != '"' && text[i] != '\\'))
            Fail(number, "only \\\" and \\\\ may follow a backslash in a string");
          d = text[i++];
        }
        token.text.push_back(d);
      }
      if (!closed) Fail(number, "string without its closing quote");
      tokens.push_back(std::move(token));
    } else {
      std::size_t end = text.find_first_of(" \"", i);
      if (end == std::string_view::npos) end = text.size();
      tokens.push_back({std::string(text.substr(i, end - i)), false});
      i = end;
    }
  }
  return tokens;
}

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  int number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    ++number;
    start = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (raw.find('\t') != std::string_view::npos) Fail(number, "tabs are not allowed; indent with spaces");
    const std::size_t indent = raw.find_first_not_of(' ');
    if (indent == std::string_view::npos || raw[indent] == '#') continue;
    if (indent % 2 != 0) Fail(number, "indentation must be a multiple of two spaces");
    Line line{number, static_cast<int>(indent / 2), Tokenize(raw.substr(indent), number)};
    if (!line.tokens.empty()) lines.push_back(std::move(line));
    if (end == text.size()) break;
  }
  return lines;
}

// Builds the tree: each line belongs to the nearest line above it with one level less.
std::vector<Node> BuildTree(const std::vector<Line>& lines) {
  std::vector<Node> roots;
  std::vector<Node*> stack;  // stack[k] is the open node at level k
  for (const Line& line : lines) {
    if (line.indent > static_cast<int>(stack.size()))
      Fail(line.number, "indented more than one level below the line above");
    stack.resize(static_cast<std::size_t>(line.indent));
    std::vector<Node>& siblings = stack.empty() ? roots : stack.back()->children;
    siblings.push_back({line, {}});
    stack.push_back(&siblings.back());
  }
  return roots;
}

const std::map<std::string_view, ComponentKind, std::less<>>& KindsByWord() {
  static const std::map<std::string_view, ComponentKind, std::less<>> kinds = [] {
    std::map<std::string_view, ComponentKind, std::less<>> m;
    for (auto k : {ComponentKind::Panel, ComponentKind::Label, ComponentKind::EditBox,
                   ComponentKind::Button, ComponentKind::CheckBox, ComponentKind::Bevel,
                   ComponentKind::Image, ComponentKind::ListView, ComponentKind::StatusBar,
                   ComponentKind::ProgressBar, ComponentKind::Timer, ComponentKind::MainMenu,
                   ComponentKind::PopupMenu, ComponentKind::MenuItem})
      m.emplace(KindName(k), k);
    m.emplace("separator", ComponentKind::MenuItem);
    return m;
  }();
  return kinds;
}

bool IsComponentLine(const Line& line) {
  return !line.tokens[0].quoted && KindsByWord().contains(line.tokens[0].text);
}

// The arguments of one property line, with the checks every property needs.
class Args {
 public:
  explicit Args(const Line& line) : line_(line) {}
  int Number() const { return line_.number; }
  const std::string& Word() const { return line_.tokens[0].text; }
  std::size_t Count() const { return line_.tokens.size() - 1; }

  void Expect(std::size_t count) const {
    if (Count() != count)
      Fail(Number(), Word() + " takes " + std::to_string(count) + " argument" +
                         (count == 1 ? "" : "s"));
  }
  int Int(std::size_t i) const {
    const Token& t = Arg(i);
    int value = 0;
    auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), value);
    if (t.quoted || ec != std::errc() || end != t.text.data() + t.text.size())
      Fail(Number(), Word() + ": '" + t.text + "' is not a whole number");
    return value;
  }
  std::wstring String(std::size_t i) const {
    const Token& t = Arg(i);
    if (!t.quoted) Fail(Number(), Word() + ": the text must be in double quotes");
    return WideFromUtf8(t.text);
  }
  const std::string& Name(std::size_t i) const {
    const Token& t = Arg(i);
    if (t.quoted) Fail(Number(), Word() + ": expected a word, not a string");
    return t.text;
  }
  template <class T>
  T Choice(std::size_t i, const std::map<std::string_view, T, std::less<>>& choices) const {
    const std::string& name = Name(i);
    auto it = choices.find(name);
    if (it == choices.end()) Fail(Number(), Word() + ": '" + name + "' is not one of its choices");
    return it->second;
  }

 private:
  const Token& Arg(std::size_t i) const { return line_.tokens[i + 1]; }
  const Line& line_;
};

Color ParseColor(const Args& a, std::size_t i) {
  static const std::map<std::string_view, Color, std::less<>> named{
      {"button-face", kColorButtonFace}, {"window", kColorWindow},
      {"window-text", kColorWindowText}, {"white", kColorWhite},
      {"navy", kColorNavy}};
  const std::string& word = a.Name(i);
  if (word.size() == 7 && word[0] == '#') {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(word.data() + 1, word.data() + 7, value, 16);
    if (ec == std::errc() && end == word.data() + 7)
      return Rgb(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value));
  }
  return a.Choice(i, named);
}

class Loader {
 public:
  Loader(Form& form, ResourceTable resources) : form_(form), resources_(resources) {}

  void Load(const std::vector<Node>& roots) {
    if (roots.size() != 1) Fail(roots.size() > 1 ? roots[1].line.number : 0, "a layout describes exactly one form");
    const Node& root = roots[0];
    const Line& line = root.line;
    if (line.tokens[0].text != "form" || line.tokens.size() != 2)
      Fail(line.number, "the layout must begin with: form <Name>");
    if (line.tokens[1].text != form_.Name())
      Fail(line.number, "this layout is for " + line.tokens[1].text + ", not " + form_.Name());
    ApplyBody(form_, root);
    for (auto& [popupLine, control, popupName] : popupRefs_) {
      Component* c = form_.FindComponent(popupName);
      if (c == nullptr || c->Kind() != ComponentKind::PopupMenu)
        Fail(popupLine, popupName + " is not a popup menu of " + form_.Name());
      control->SetPopup(static_cast<PopupMenu*>(c));
    }
    for (auto& [focusLine, label, controlName] : focusRefs_) {
      auto* control = dynamic_cast<Control*>(form_.FindComponent(controlName));
      if (control == nullptr || control == label || dynamic_cast<Container*>(control) != nullptr)
        Fail(focusLine, controlName + " is not a control of " + form_.Name() + " that a label can name");
      label->SetFocusControl(control);
    }
  }

 private:
  // Properties first, then the children, so a container has its size before its children
  // measure their anchors against it.
  void ApplyBody(Component& component, const Node& node) {
    for (const Node& child : node.children) {
      if (IsComponentLine(child.line)) continue;
      if (!child.children.empty())
        Fail(child.children[0].line.number, "only components may hold indented lines");
      ApplyProperty(component, Args(child.line));
    }
    for (const Node& child : node.children)
      if (IsComponentLine(child.line)) AddChild(component, child);
  }

  void AddChild(Component& parent, const Node& node) {
    const Line& line = node.line;
    const std::string& word = line.tokens[0].text;
    if (line.tokens.size() != 2 || line.tokens[1].quoted)
      Fail(line.number, word + " takes exactly one name");
    const std::string& name = line.tokens[1].text;
    const ComponentKind kind = KindsByWord().at(word);
    Component* c = form_.FindComponent(name);
    if (c == nullptr) Fail(line.number, form_.Name() + " has no member " + name);
    if (c->Kind() != kind)
      Fail(line.number, name + " is a " + std::string(KindName(c->Kind())) + ", not a " + word);
    if (!seen_.insert(name).second) Fail(line.number, name + " appears twice");
    Place(parent, *c, line);
    if (word == "separator") {
      if (!node.children.empty()) Fail(node.children[0].line.number, "a separator has no properties");
      static_cast<MenuItem*>(c)->SetCaption(L"-");
      return;
    }
    ApplyBody(*c, node);
  }

  void Place(Component& parent, Component& child, const Line& line) {
    const ComponentKind pk = parent.Kind();
    const ComponentKind ck = child.Kind();
    const bool parentHoldsControls = pk == ComponentKind::Form || pk == ComponentKind::Panel;
    const bool parentHoldsItems = pk == ComponentKind::MainMenu ||
                                  pk == ComponentKind::PopupMenu || pk == ComponentKind::MenuItem;
    if (ck == ComponentKind::MenuItem) {
      if (!parentHoldsItems) Fail(line.number, "menu items belong in a menu or an item");
      if (pk == ComponentKind::MenuItem)
        static_cast<MenuItem&>(parent).Add(static_cast<MenuItem&>(child));
      else
        static_cast<Menu&>(parent).Add(static_cast<MenuItem&>(child));
    } else if (ck == ComponentKind::Timer || ck == ComponentKind::MainMenu ||
               ck == ComponentKind::PopupMenu) {
      if (pk != ComponentKind::Form) Fail(line.number, child.Name() + " belongs directly under the form");
      if (ck == ComponentKind::MainMenu) form_.SetMenuBar(static_cast<MainMenu*>(&child));
    } else {
      if (!parentHoldsControls) Fail(line.number, "controls belong in the form or in a panel");
      static_cast<Control&>(child).SetParent(static_cast<Container&>(parent));
    }
  }

  void ApplyProperty(Component& c, const Args& a) {
    if (c.Kind() == ComponentKind::Form) {
      if (ApplyFormProperty(static_cast<Form&>(c), a)) return;
    } else if (auto* control = dynamic_cast<Control*>(&c)) {
      if (ApplyKindProperty(c, a)) return;
      if (ApplyControlProperty(*control, a)) return;
    } else if (ApplyKindProperty(c, a)) {
      return;
    }
    Fail(a.Number(), std::string(KindName(c.Kind())) + " " + c.Name() + " has no property '" +
                         a.Word() + "'");
  }

  bool ApplyFormProperty(Form& f, const Args& a) {
    const std::string& w = a.Word();
    if (w == "caption") {
      a.Expect(1);
      f.SetCaption(a.String(0));
    } else if (w == "client") {
      a.Expect(2);
      f.SetClientSize({a.Int(0), a.Int(1)});
    } else if (w == "border") {
      a.Expect(1);
      f.SetBorder(a.Choice<BorderStyle>(0, {{"sizeable", BorderStyle::Sizeable},
                                            {"single", BorderStyle::Single}}));
    } else if (w == "border-width") {
      a.Expect(1);
      if (a.Int(0) < 0) Fail(a.Number(), "border-width cannot be negative");
      f.SetBorderWidth(a.Int(0));
    } else if (w == "icons") {
      if (a.Count() == 0) Fail(a.Number(), "icons takes at least close");
      BorderIcons icons = 0;
      for (std::size_t i = 0; i < a.Count(); ++i)
        icons |= a.Choice<BorderIcons>(i, {{"close", kIconSystemMenu},
                                           {"minimize", kIconMinimize},
                                           {"maximize", kIconMaximize}});
      f.SetIcons(icons);
    } else if (w == "position") {
      a.Expect(1);
      f.SetPosition(a.Choice<FormPosition>(0, {{"designed", FormPosition::Designed},
                                               {"desktop-centre", FormPosition::DesktopCenter},
                                               {"owner-centre", FormPosition::OwnerFormCenter}}));
    } else if (w == "at") {
      a.Expect(2);
      f.MoveFrame({a.Int(0), a.Int(1)});
    } else if (w == "double-buffered") {
      a.Expect(0);
      f.SetDoubleBuffered(true);
    } else if (w == "accept-files") {
      a.Expect(0);
      f.SetAcceptFiles(true);
    } else if (w == "icon") {
      a.Expect(1);
      f.SetIcon(NamedResource(a, 0).bytes);
    } else {
      return w == "color" || IsFontWord(w) ? ApplyControlProperty(f, a) : false;
    }
    return true;
  }

  static bool IsFontWord(const std::string& w) {
    return w == "font" || w == "font-size" || w == "bold" || w == "underline" || w == "font-color";
  }

  bool ApplyControlProperty(Control& c, const Args& a) {
    const std::string& w = a.Word();
    const Rect& b = c.Bounds();
    if (w == "bounds") {
      a.Expect(4);
      c.SetBounds({a.Int(0), a.Int(1), a.Int(2), a.Int(3)});
    } else if (w == "at") {
      a.Expect(2);
      c.SetBounds({a.Int(0), a.Int(1), b.width, b.height});
    } else if (w == "size") {
      a.Expect(2);
      c.SetBounds({b.left, b.top, a.Int(0), a.Int(1)});
    } else if (w == "width") {
      a.Expect(1);
      c.SetWidth(a.Int(0));
    } else if (w == "height") {
      a.Expect(1);
      c.SetHeight(a.Int(0));
    } else if (w == "align") {
      a.Expect(1);
      c.SetAlignment(a.Choice<Align>(0, {{"top", Align::Top}, {"bottom", Align::Bottom},
                                         {"left", Align::Left}, {"right", Align::Right},
                                         {"client", Align::Client}}));
    } else if (w == "anchors") {
      Anchors anchors = 0;
      for (std::size_t i = 0; i < a.Count(); ++i)
        anchors |= a.Choice<Anchors>(i, {{"left", kAnchorLeft}, {"top", kAnchorTop},
                                         {"right", kAnchorRight}, {"bottom", kAnchorBottom}});
      c.SetAnchors(anchors);
    } else if (w == "tab") {
      a.Expect(1);
      c.SetTabOrder(a.Int(0));
    } else if (w == "hidden") {
      a.Expect(0);
      c.SetVisible(false);
    } else if (w == "disabled") {
      a.Expect(0);
      c.SetEnabled(false);
    } else if (w == "cursor") {
      a.Expect(1);
      c.SetMouseCursor(a.Choice<Cursor>(0, {{"hand", Cursor::HandPoint},
                                            {"default", Cursor::Default}}));
    } else if (w == "color") {
      a.Expect(1);
      c.SetBackgroundColor(ParseColor(a, 0));
    } else if (w == "popup") {
      a.Expect(1);
      popupRefs_.push_back({a.Number(), &c, a.Name(0)});
    } else if (w == "font") {
      a.Expect(2);
      Font font = c.EffectiveFont();
      font.name = a.String(0);
      font.height = a.Int(1);
      c.SetFont(font);
    } else if (w == "font-size") {
      a.Expect(1);
      c.SetFontHeight(a.Int(0));
    } else if (w == "bold") {
      a.Expect(0);
      c.SetBold(true);
    } else if (w == "underline") {
      a.Expect(0);
      c.SetUnderline(true);
    } else if (w == "font-color") {
      a.Expect(1);
      c.SetFontColor(ParseColor(a, 0));
    } else {
      return false;
    }
    return true;
  }

  bool ApplyKindProperty(Component& c, const Args& a) {
    const std::string& w = a.Word();
    switch (c.Kind()) {
      case ComponentKind::Label: {
        auto& label = static_cast<Label&>(c);
        if (w == "caption") {
          a.Expect(1);
          label.SetCaption(a.String(0));
        } else if (w == "autosize") {
          a.Expect(1);
          label.SetAutoSize(a.Choice<bool>(0, {{"on", true}, {"off", false}}));
        } else if (w == "focus") {
          a.Expect(1);
          focusRefs_.push_back({a.Number(), &label, a.Name(0)});
        } else {
          return false;
        }
        return true;
      }
      case ComponentKind::EditBox:
        if (w != "text") return false;
        a.Expect(1);
        static_cast<EditBox&>(c).SetText(a.String(0));
        return true;
      case ComponentKind::Button:
        if (w != "caption") return false;
        a.Expect(1);
        static_cast<Button&>(c).SetCaption(a.String(0));
        return true;
      case ComponentKind::CheckBox: {
        auto& box = static_cast<CheckBox&>(c);
        if (w == "caption") {
          a.Expect(1);
          box.SetCaption(a.String(0));
        } else if (w == "checked") {
          a.Expect(0);
          box.SetChecked(true);
        } else {
          return false;
        }
        return true;
      }
      case ComponentKind::Bevel: {
        auto& bevel = static_cast<Bevel&>(c);
        if (w == "shape") {
          a.Expect(1);
          bevel.SetShape(a.Choice<BevelShape>(0, {{"box", BevelShape::Box},
                                                  {"top-line", BevelShape::TopLine},
                                                  {"bottom-line", BevelShape::BottomLine}}));
        } else if (w == "style") {
          a.Expect(1);
          bevel.SetStyle(a.Choice<BevelStyle>(0, {{"lowered", BevelStyle::Lowered},
                                                  {"raised", BevelStyle::Raised}}));
        } else {
          return false;
        }
        return true;
      }
      case ComponentKind::Image:
        if (w != "picture") return false;
        a.Expect(1);
        static_cast<Image&>(c).SetPicture(NamedResource(a, 0).bytes);
        return true;
      case ComponentKind::ListView: {
        auto& list = static_cast<ListView&>(c);
        if (w == "column") {
          a.Expect(2);
          list.AddColumn(a.String(0), a.Int(1));
        } else if (w == "gridlines") {
          a.Expect(0);
          list.SetGridLines(true);
        } else if (w == "row-select") {
          a.Expect(0);
          list.SetRowSelect(true);
        } else if (w == "double-buffered") {
          a.Expect(0);
          list.SetDoubleBuffered(true);
        } else {
          return false;
        }
        return true;
      }
      case ComponentKind::StatusBar:
        if (w != "pane") return false;
        a.Expect(2);
        static_cast<StatusBar&>(c).AddPanel(a.String(0), a.Int(1));
        return true;
      case ComponentKind::ProgressBar: {
        auto& bar = static_cast<ProgressBar&>(c);
        if (w == "range") {
          a.Expect(2);
          if (a.Int(0) > a.Int(1)) Fail(a.Number(), "range: the minimum exceeds the maximum");
          bar.SetRange(a.Int(0), a.Int(1));
        } else if (w == "position") {
          a.Expect(1);
          bar.SetPosition(a.Int(0));
        } else if (w == "style") {
          a.Expect(1);
          bar.SetStyle(a.Choice<ProgressStyle>(0, {{"normal", ProgressStyle::Normal},
                                                   {"marquee", ProgressStyle::Marquee}}));
        } else if (w == "smooth") {
          a.Expect(0);
          bar.SetSmooth(true);
        } else {
          return false;
        }
        return true;
      }
      case ComponentKind::Timer: {
        auto& timer = static_cast<Timer&>(c);
        if (w == "interval") {
          a.Expect(1);
          timer.SetInterval(a.Int(0));
        } else if (w == "enabled" || w == "disabled") {
          a.Expect(0);
          timer.SetEnabled(w == "enabled");
        } else {
          return false;
        }
        return true;
      }
      case ComponentKind::MenuItem: {
        auto& item = static_cast<MenuItem&>(c);
        if (w == "caption") {
          a.Expect(1);
          item.SetCaption(a.String(0));
        } else if (w == "disabled") {
          a.Expect(0);
          item.SetEnabled(false);
        } else if (w == "hidden") {
          a.Expect(0);
          item.SetVisible(false);
        } else {
          return false;
        }
        return true;
      }
      default:
        return false;
    }
  }

  const Resource& NamedResource(const Args& a, std::size_t i) const {
    const std::wstring wide = a.String(i);
    const std::string name = Utf8FromWide(wide);
    const Resource* r = LookupResource(resources_, name);
    if (r == nullptr) Fail(a.Number(), "no resource named " + name);
    return *r;
  }

  struct PopupRef {
    int line;
    Control* control;
    std::string name;
  };

  struct FocusRef {
    int line;
    Label* label;
    std::string name;
  };

  Form& form_;
  ResourceTable resources_;
  std::set<std::string> seen_;
  std::vector<PopupRef> popupRefs_;
  std::vector<FocusRef> focusRefs_;
};

}  // namespace

std::optional<LayoutError> ApplyLayout(Form& form, std::string_view text, ResourceTable resources) {
  try {
    Loader loader(form, resources);
    loader.Load(BuildTree(SplitLines(text)));
  } catch (const Failure& failure) {
    return LayoutError{failure.line, failure.message};
  }
  return std::nullopt;
}

}  // namespace tessaline::forms
