// The job of `tandrel-xml write` for a transient run, done with pugixml by a
// program written for speed: the yardstick of the whole-process comparison.
// Same command line:
//
//   pugixml_peer SETTINGS OUTPUT --node-map FILE.json --time-step S --duration D
//
// The node map goes through nlohmann's SAX interface into a hash map of
// views (the keys kept in one buffer); the settings file is read into one
// buffer and parsed in place; one pass over the elements gives every node
// whose own "ExcelParameterType" is 1077 the time step as
// "ExcelParameterValue" (six decimals) and finds the containers; the
// boundary conditions that the node map names become averaging nodes
// (document order, face keys as plain 32-bit integers, the rest renumbered);
// the physical-time limit is switched on; the document is saved raw, a line
// feed between tags. Our
// reader reads its output into the same tree as the tool's, which
// process_bench checks before it times anything.

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using NodeMap = std::unordered_map<std::string_view, unsigned>;

// Keys go into `keys`, reserved to the file's size so the views stay put.
class NodeMapSax : public nlohmann::json_sax<nlohmann::json> {
public:
    NodeMapSax(NodeMap& map, std::string& keys) : m_map(map), m_keys(keys) {}

    bool key(string_t& text) override
    {
        const std::size_t start = m_keys.size();
        m_keys.append(text);
        m_key = std::string_view(m_keys.data() + start, text.size());
        return true;
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (m_depth != 1 || value > UINT_MAX) {
            return false;
        }
        m_map.emplace(m_key, static_cast<unsigned>(value));
        return true;
    }
    bool start_object(std::size_t) override { return ++m_depth == 1; }
    bool end_object() override { return --m_depth == 0; }
    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool string(string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    NodeMap& m_map;
    std::string& m_keys;
    std::string_view m_key;
    int m_depth = 0;
};

bool ReadFile(const char* path, std::string& bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

bool IsIndexed(const pugi::xml_node& element)
{
    const pugi::xml_attribute first = element.first_attribute();
    return first && std::strcmp(first.name(), "index") == 0;
}

bool IsValueElement(const pugi::xml_node& element)
{
    const pugi::xml_attribute first = element.first_attribute();
    return !first || (std::strcmp(first.name(), "index") != 0 && std::strcmp(first.name(), "size") != 0);
}

void GiveTimeStep(pugi::xml_node node, pugi::xml_node value, const char* timeStep)
{
    if (!value) {
        value = node.append_child("ExcelParameterValue");
    }
    pugi::xml_attribute attribute = value.attribute("value");
    if (!attribute) {
        attribute = value.append_attribute("value");
    }
    attribute.set_value(timeStep);
}

struct Containers {
    pugi::xml_node Features;
    pugi::xml_node Averaging;
    pugi::xml_node Convergence;
};

// One pass over the nodes (the root and every indexed element): each is
// judged by its own value elements, as the tool's reader does while it
// reads; the root's containers are noted on the way.
Containers SubstituteTimeStep(pugi::xml_node root, const char* timeStep)
{
    Containers containers;
    std::vector<pugi::xml_node> pending{root};
    while (!pending.empty()) {
        const pugi::xml_node node = pending.back();
        pending.pop_back();
        bool matched = false;
        pugi::xml_node value;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            const char* name = child.name();
            if (IsIndexed(child)) {
                pending.push_back(child);
                if (node == root && std::strcmp(child.first_attribute().value(), "0") == 0) {
                    if (std::strcmp(name, "Features_BC") == 0) {
                        containers.Features = child;
                    } else if (std::strcmp(name, "TS_Averaging_Nodes") == 0) {
                        containers.Averaging = child;
                    } else if (std::strcmp(name, "ConvergenceOptions") == 0) {
                        containers.Convergence = child;
                    }
                }
            } else if (name[0] == 'E' && IsValueElement(child)) {
                if (std::strcmp(name, "ExcelParameterType") == 0 &&
                    std::strcmp(child.first_attribute().value(), "1077") == 0) {
                    matched = true;
                } else if (std::strcmp(name, "ExcelParameterValue") == 0) {
                    value = child;
                }
            }
        }
        if (matched) {
            GiveTimeStep(node, value, timeStep);
        }
    }
    return containers;
}

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Calls `word` with each word of an array's text until it returns false.
template <class Word> void ForEachWord(const char* p, Word word)
{
    for (;;) {
        while (*p != '\0' && IsSpace(*p)) {
            ++p;
        }
        if (*p == '\0') {
            return;
        }
        const char* start = p;
        while (*p != '\0' && !IsSpace(*p)) {
            ++p;
        }
        if (!word(std::string_view(start, static_cast<std::size_t>(p - start)))) {
            return;
        }
    }
}

// A word as a 32-bit integer in plain decimal, appended to `text`; false
// when it is none.
bool AppendPlainInteger(std::string_view word, std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    if (i == word.size()) {
        return false;
    }
    long long value = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') {
            return false;
        }
        value = value * 10 + (word[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            return false;
        }
    }
    value = negative ? -value : value;
    if (value > INT_MAX) {
        return false;
    }
    char digits[16];
    char* end = digits + sizeof digits;
    char* p = end;
    unsigned long long magnitude = value < 0 ? static_cast<unsigned long long>(-value) : value;
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--p = '-';
    }
    text.append(p, static_cast<std::size_t>(end - p));
    return true;
}

// An array element in the settings form: size attribute, the words each
// after one space.
void AppendArray(pugi::xml_node node, const char* name, std::size_t size, const std::string& words)
{
    pugi::xml_node array = node.append_child(name);
    array.append_attribute("size").set_value(static_cast<unsigned long long>(size));
    array.append_child(pugi::node_pcdata).set_value(words.c_str());
}

bool CreateAveragingNodes(pugi::xml_node root, const Containers& containers, const NodeMap& nodeMap)
{
    pugi::xml_node features = containers.Features;
    if (!features) {
        return false;
    }
    if (containers.Averaging) {
        root.remove_child(containers.Averaging);
    }
    pugi::xml_node container = root.append_child("TS_Averaging_Nodes");
    container.append_attribute("index").set_value(0);

    std::unordered_set<std::string_view> used;
    used.reserve(nodeMap.size());
    unsigned long long averaged = 0;
    unsigned long long kept = 0;
    std::string text;
    for (pugi::xml_node bc = features.child("BC"); bc;) {
        const pugi::xml_node next = bc.next_sibling("BC");
        const std::string_view guid = bc.child("GUID").first_attribute().value();
        const auto entry = nodeMap.find(guid);
        if (entry == nodeMap.end() || !used.insert(guid).second) {
            bc.attribute("index").set_value(kept++);
            bc = next;
            continue;
        }
        pugi::xml_node node = container.append_child("TS_Averaging_Node");
        node.append_attribute("index").set_value(averaged++);
        node.append_child("Node_id").append_attribute("value").set_value(entry->second);
        text = " ";
        std::size_t size = 0;
        ForEachWord(bc.child("BodiesIDs").child_value(), [&](std::string_view word) {
            text.append(word);
            text += ' ';
            ++size;
            return true;
        });
        AppendArray(node, "BodiesIDs", size, text);
        for (const char* name : {"Excluded_Faces_Keys", "Faces_Keys"}) {
            text = " ";
            size = 0;
            ForEachWord(bc.child(name).child_value(), [&](std::string_view word) {
                if (!AppendPlainInteger(word, text)) {
                    return false;
                }
                text += ' ';
                ++size;
                return true;
            });
            AppendArray(node, name, size, text);
        }
        features.remove_child(bc);
        bc = next;
    }
    return true;
}

bool SetMaxPhysTime(pugi::xml_node options, double duration)
{
    if (!options) {
        return false;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", duration);
    for (const auto& [name, value] :
         {std::pair<const char*, const char*>{"UseMaxPhysTime", "1"}, {"MaxPhysTime", text}}) {
        pugi::xml_node element = options.child(name);
        if (!element) {
            element = options.append_child(name);
        }
        pugi::xml_attribute attribute = element.attribute("value");
        if (!attribute) {
            attribute = element.append_attribute("value");
        }
        attribute.set_value(value);
    }
    return true;
}

// The settings form has one element per line and keeps the declaration and
// the root's start tag on lines of their own. pugixml's raw output has no
// line feeds, so one goes wherever a tag follows a tag ("><" occurs nowhere
// else: a '<' in text or an attribute is escaped).
class LineWriter : public pugi::xml_writer {
public:
    explicit LineWriter(std::FILE* file) : m_file(file) {}

    void write(const void* data, std::size_t size) override
    {
        const char* p = static_cast<const char*>(data);
        const char* end = p + size;
        const char* from = p;
        while (const void* found = std::memchr(p, '<', static_cast<std::size_t>(end - p))) {
            const char* tag = static_cast<const char*>(found);
            if (tag == from ? m_afterTag : tag[-1] == '>') {
                std::fwrite(from, 1, static_cast<std::size_t>(tag - from), m_file);
                std::fputc('\n', m_file);
                from = tag;
            }
            p = tag + 1;
        }
        std::fwrite(from, 1, static_cast<std::size_t>(end - from), m_file);
        m_afterTag = size > 0 ? end[-1] == '>' : m_afterTag;
    }

private:
    std::FILE* m_file;
    bool m_afterTag = false;
};

bool Save(const pugi::xml_document& document, const char* path)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", file);
    LineWriter writer(file);
    document.document_element().print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    std::fputc('\n', file);
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}

int Usage()
{
    std::fprintf(stderr, "usage: pugixml_peer SETTINGS OUTPUT --node-map FILE.json --time-step S --duration D\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 9 || std::strcmp(argv[3], "--node-map") != 0 || std::strcmp(argv[5], "--time-step") != 0 ||
        std::strcmp(argv[7], "--duration") != 0) {
        return Usage();
    }
    const char* settings = argv[1];
    const char* output = argv[2];
    const double timeStep = std::strtod(argv[6], nullptr);
    const double duration = std::strtod(argv[8], nullptr);

    std::string mapBytes;
    std::string keys;
    NodeMap nodeMap;
    if (!ReadFile(argv[4], mapBytes)) {
        std::fprintf(stderr, "pugixml_peer: %s: cannot read\n", argv[4]);
        return 2;
    }
    keys.reserve(mapBytes.size());
    nodeMap.reserve(mapBytes.size() / 48);
    NodeMapSax sax(nodeMap, keys);
    if (!nlohmann::json::sax_parse(mapBytes, &sax)) {
        std::fprintf(stderr, "pugixml_peer: %s: not a JSON object of node ids\n", argv[4]);
        return 2;
    }

    std::string bytes;
    if (!ReadFile(settings, bytes)) {
        std::fprintf(stderr, "pugixml_peer: %s: cannot read\n", settings);
        return 2;
    }
    pugi::xml_document document;
    // An empty array's single space is kept, so that it is written back.
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(
        bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!parsed) {
        std::fprintf(stderr, "pugixml_peer: %s: %s\n", settings, parsed.description());
        return 2;
    }
    pugi::xml_node root = document.document_element();
    char step[64];
    std::snprintf(step, sizeof step, "%f", timeStep);
    const Containers containers = SubstituteTimeStep(root, step);
    if (!CreateAveragingNodes(root, containers, nodeMap) || !SetMaxPhysTime(containers.Convergence, duration)) {
        std::fprintf(stderr, "pugixml_peer: %s: not written\n", settings);
        return 1;
    }
    if (!Save(document, output)) {
        std::fprintf(stderr, "pugixml_peer: %s: cannot write\n", output);
        return 2;
    }
    return 0;
}
