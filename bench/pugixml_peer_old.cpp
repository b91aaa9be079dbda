// The previous yardstick of the whole-process comparison, kept for one round
// beside pugixml_peer so that both figures show: the same job done plainly
// (a JSON DOM for the node map, load_file, an indented save). Same command
// line:
//
//   pugixml_peer_old SETTINGS OUTPUT --node-map FILE.json --time-step S --duration D
//
// It loads the settings document (UTF-8), gives every node whose own
// "ExcelParameterType" is 1077 the time step as "ExcelParameterValue" (six
// decimals), turns the boundary conditions that the node map names into
// averaging nodes (document order, face keys as plain 32-bit integers, the
// rest renumbered), switches on the physical-time limit and saves the
// document one element per line without indentation. Our reader reads its
// output into the same tree as the tool's, which process_bench checks.

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

bool IsNode(const pugi::xml_node& element)
{
    return element.attribute("index") || element.parent().type() == pugi::node_document;
}

bool IsValueElement(const pugi::xml_node& element)
{
    return !element.attribute("index") && !element.attribute("size");
}

// Every node (the root and each indexed element) is judged by its own value
// elements, as the tool's reader does while it reads.
void SubstituteTimeStep(pugi::xml_node node, const std::string& timeStep)
{
    bool matched = false;
    pugi::xml_node value;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        if (IsNode(child)) {
            SubstituteTimeStep(child, timeStep);
        } else if (IsValueElement(child)) {
            if (std::strcmp(child.name(), "ExcelParameterType") == 0 &&
                std::strcmp(child.attribute("value").value(), "1077") == 0) {
                matched = true;
            } else if (std::strcmp(child.name(), "ExcelParameterValue") == 0) {
                value = child;
            }
        }
    }
    if (!matched) {
        return;
    }
    if (!value) {
        value = node.append_child("ExcelParameterValue");
    }
    pugi::xml_attribute attribute = value.attribute("value");
    if (!attribute) {
        attribute = value.append_attribute("value");
    }
    attribute.set_value(timeStep.c_str());
}

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The words of an array's text, as views into it.
std::vector<std::string_view> Words(const char* text)
{
    std::vector<std::string_view> words;
    const char* p = text;
    for (;;) {
        while (*p != '\0' && IsSpace(*p)) {
            ++p;
        }
        if (*p == '\0') {
            return words;
        }
        const char* start = p;
        while (*p != '\0' && !IsSpace(*p)) {
            ++p;
        }
        words.emplace_back(start, static_cast<std::size_t>(p - start));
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
    const int length = std::snprintf(digits, sizeof digits, "%lld", value);
    text.append(digits, static_cast<std::size_t>(length));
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

bool CreateAveragingNodes(pugi::xml_node root, const std::unordered_map<std::string, unsigned>& nodeMap)
{
    pugi::xml_node features = root.find_child_by_attribute("Features_BC", "index", "0");
    if (!features) {
        return false;
    }
    pugi::xml_node container = root.find_child_by_attribute("TS_Averaging_Nodes", "index", "0");
    if (container) {
        root.remove_child(container);
    }
    container = root.append_child("TS_Averaging_Nodes");
    container.append_attribute("index").set_value(0);

    std::unordered_set<std::string> used;
    unsigned long long averaged = 0;
    unsigned long long kept = 0;
    for (pugi::xml_node bc = features.child("BC"); bc;) {
        const pugi::xml_node next = bc.next_sibling("BC");
        const std::string guid = bc.child("GUID").attribute("value").value();
        const auto entry = nodeMap.find(guid);
        if (entry == nodeMap.end() || !used.insert(guid).second) {
            bc.attribute("index").set_value(kept++);
            bc = next;
            continue;
        }
        pugi::xml_node node = container.append_child("TS_Averaging_Node");
        node.append_attribute("index").set_value(averaged++);
        node.append_child("Node_id").append_attribute("value").set_value(entry->second);
        std::string text = " ";
        std::size_t size = 0;
        for (const std::string_view word : Words(bc.child("BodiesIDs").child_value())) {
            text.append(word);
            text += ' ';
            ++size;
        }
        AppendArray(node, "BodiesIDs", size, text);
        for (const char* name : {"Excluded_Faces_Keys", "Faces_Keys"}) {
            text = " ";
            size = 0;
            for (const std::string_view word : Words(bc.child(name).child_value())) {
                if (!AppendPlainInteger(word, text)) {
                    break;
                }
                text += ' ';
                ++size;
            }
            AppendArray(node, name, size, text);
        }
        features.remove_child(bc);
        bc = next;
    }
    return true;
}

bool SetMaxPhysTime(pugi::xml_node root, double duration)
{
    pugi::xml_node options = root.find_child_by_attribute("ConvergenceOptions", "index", "0");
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

    std::unordered_map<std::string, unsigned> nodeMap;
    {
        std::ifstream file(argv[4], std::ios::binary);
        const nlohmann::json object = nlohmann::json::parse(file, nullptr, false);
        if (!object.is_object()) {
            std::fprintf(stderr, "pugixml_peer: %s: not a JSON object\n", argv[4]);
            return 2;
        }
        for (const auto& [key, value] : object.items()) {
            nodeMap.emplace(key, value.get<unsigned>());
        }
    }

    pugi::xml_document document;
    // An empty array's single space is kept, so that it is written back.
    const pugi::xml_parse_result parsed =
        document.load_file(settings, pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed) {
        std::fprintf(stderr, "pugixml_peer: %s: %s\n", settings, parsed.description());
        return 2;
    }
    pugi::xml_node root = document.document_element();
    char step[64];
    std::snprintf(step, sizeof step, "%f", timeStep);
    SubstituteTimeStep(root, step);
    if (!CreateAveragingNodes(root, nodeMap) || !SetMaxPhysTime(root, duration)) {
        std::fprintf(stderr, "pugixml_peer: %s: not written\n", settings);
        return 1;
    }
    if (!document.save_file(output, "", pugi::format_default)) {
        std::fprintf(stderr, "pugixml_peer: %s: cannot write\n", output);
        return 2;
    }
    return 0;
}
