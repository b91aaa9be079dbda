/*
 * Builds the completion scripts for bash, zsh and fish from the command line definition itself, so
 * that new commands and options appear in them without a change here. CommandTable reads names,
 * descriptions and long options out of the CLI11 app, and BashScript and FishScript each turn that
 * table into shell code. What the definition does not say, such as the words that follow "rule",
 * "help" and "completion", is tied to those names in both writers, which must be kept in step.
 */
#include "CompletionScript.h"

#include "CheckOutput.h"

namespace TandrelTool {
namespace {

struct CommandEntry {
    std::string Name;
    std::string Description;
    std::vector<std::string> Flags;   // options without a value
    std::vector<std::string> Options; // options that take one
};

std::vector<CommandEntry> CommandTable(const CLI::App& app)
{
    std::vector<CommandEntry> table;
    // The filter that accepts everything is needed: without one, CLI11 returns just the
    // subcommands that were parsed on this run.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        CommandEntry entry{command->get_name(), command->get_description(), {}, {}};
        for (const CLI::Option* option : command->get_options()) {
            // Only long names are taken, so a positional argument adds nothing. An option that can
            // take no value at all is a flag; the others go where the scripts expect a value to
            // follow.
            for (const std::string& name : option->get_lnames()) {
                (option->get_items_expected_max() == 0 ? entry.Flags : entry.Options).push_back("--" + name);
            }
        }
        table.push_back(std::move(entry));
    }
    return table;
}

// The result is put into shell word lists unquoted, so the words must not hold spaces.
std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

std::string RuleIds()
{
    std::vector<std::string> ids;
    for (const Check::CheckRule rule : AllRules()) {
        ids.push_back(Check::RuleId(rule));
    }
    return Joined(ids);
}

std::string CommandNames(const std::vector<CommandEntry>& table)
{
    std::vector<std::string> names;
    for (const CommandEntry& entry : table) {
        names.push_back(entry.Name);
    }
    return Joined(names);
}

// The bash function first looks for the command, the first earlier word that is a command name,
// and offers the names until there is one. After --ignore it completes rule ids, also within a
// list: for "a,b" it keeps "a," as the prefix and completes "b".
std::string BashScript(const std::vector<CommandEntry>& table)
{
    std::string script = "# bash completion of tandrel-xml, made by `tandrel-xml completion bash`\n"
                         "_tandrel_xml()\n{\n"
                         "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                         "    local commands=\"" +
                         CommandNames(table) +
                         "\"\n"
                         "    local rules=\"" +
                         RuleIds() +
                         "\"\n"
                         "    local command=\"\" i\n"
                         "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                         "        case \" $commands \" in *\" ${COMP_WORDS[i]} \"*) command=\"${COMP_WORDS[i]}\"; "
                         "break ;; esac\n"
                         "    done\n"
                         "    if [[ -z $command ]]; then\n"
                         "        COMPREPLY=($(compgen -W \"$commands --help --version\" -- \"$cur\"))\n"
                         "        return\n"
                         "    fi\n"
                         "    if [[ $prev == --ignore ]]; then\n"
                         "        if [[ $cur == *,* ]]; then\n"
                         "            COMPREPLY=($(compgen -P \"${cur%,*},\" -W \"$rules\" -- \"${cur##*,}\"))\n"
                         "        else\n"
                         "            COMPREPLY=($(compgen -W \"$rules\" -- \"$cur\"))\n"
                         "        fi\n"
                         "        return\n"
                         "    fi\n"
                         "    local flags=\"\" options=\"\" words=\"\"\n"
                         "    case $command in\n";
    // Writes one case arm for each command, such as: check) flags="--strict"; options="--ignore"
    // ;; The added `words` refer to shell variables that the script has set further up.
    for (const CommandEntry& entry : table) {
        script +=
            "    " + entry.Name + ") flags=\"" + Joined(entry.Flags) + "\"; options=\"" + Joined(entry.Options) + "\"";
        if (entry.Name == "rule") {
            script += "; words=\"$rules\"";
        } else if (entry.Name == "help") {
            script += "; words=\"$commands\"";
        } else if (entry.Name == "completion") {
            script += "; words=\"bash zsh fish\"";
        }
        script += " ;;\n";
    }
    // The order of the tests matters: a word after an option with a value is that value, so it
    // gets file names even if it starts with a dash. The spaces around $options and $prev make the
    // match a whole word, so that --node does not match inside --node-map.
    script += "    esac\n"
              "    if [[ \" $options \" == *\" $prev \"* ]]; then\n"
              "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
              "    elif [[ $cur == -* ]]; then\n"
              "        COMPREPLY=($(compgen -W \"$flags $options\" -- \"$cur\"))\n"
              "    elif [[ -n $words ]]; then\n"
              "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
              "    else\n"
              "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
              "    fi\n"
              "}\n"
              "complete -o filenames -o bashdefault -F _tandrel_xml tandrel-xml\n";
    return script;
}

// Descriptions inside fish's single quotes.
std::string FishQuoted(const std::string& text)
{
    // A quote or backslash gets a backslash before it, the two escapes that fish knows inside
    // single quotes: "host's" becomes 'host\'s'.
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "'";
}

std::string FishScript(const std::vector<CommandEntry>& table)
{
    // The first "complete" line turns file names off for the whole tool; the places below that
    // want them turn them on again with -F.
    std::string script = "# fish completion of tandrel-xml, made by `tandrel-xml completion fish`\n"
                         "complete -c tandrel-xml -f\n"
                         "complete -c tandrel-xml -l version -d 'The release'\n";
    const std::string commands = CommandNames(table);
    for (const CommandEntry& entry : table) {
        // Limits a completion to the command line on which this command has been typed; the
        // command names themselves are offered only while none has been.
        const std::string in = " -n '__fish_seen_subcommand_from " + entry.Name + "'";
        script += "complete -c tandrel-xml -n 'not __fish_seen_subcommand_from " + commands + "' -a " + entry.Name +
                  " -d " + FishQuoted(entry.Description) + "\n";
        for (const std::string& flag : entry.Flags) {
            // fish's -l takes the name without dashes, so the two that CommandTable put in front
            // are cut off.
            script += "complete -c tandrel-xml" + in + " -l " + flag.substr(2) + "\n";
        }
        for (const std::string& option : entry.Options) {
            // Rule ids come with -x, which asks for a value and offers no files; any other option
            // that takes a value gets -r -F, a value with file names.
            script += "complete -c tandrel-xml" + in + " -l " + option.substr(2) +
                      (option == "--ignore" ? " -x -a '" + RuleIds() + "'" : " -r -F") + "\n";
        }
        // These three commands take a fixed set of words, so they get no file names; the others
        // do.
        if (entry.Name == "rule") {
            script += "complete -c tandrel-xml" + in + " -x -a '" + RuleIds() + "'\n";
        } else if (entry.Name == "help") {
            script += "complete -c tandrel-xml" + in + " -x -a '" + commands + "'\n";
        } else if (entry.Name == "completion") {
            script += "complete -c tandrel-xml" + in + " -x -a 'bash zsh fish'\n";
        } else {
            script += "complete -c tandrel-xml" + in + " -F\n";
        }
    }
    return script;
}

} // namespace

// `shell` is expected to be one of the three names that the command accepts; anything but "fish"
// and "zsh" gives the bash script.
std::string CompletionScript(const CLI::App& app, const std::string& shell)
{
    const std::vector<CommandEntry> table = CommandTable(app);
    if (shell == "fish") {
        return FishScript(table);
    }
    // The #compdef line has to come first, as zsh looks for it there, and bashcompinit must run
    // before the bash script's "complete" call, which it provides.
    if (shell == "zsh") {
        // zsh runs the bash function through its own bash emulation.
        return "#compdef tandrel-xml\n# zsh completion of tandrel-xml, made by `tandrel-xml completion zsh`\n"
               "autoload -U +X bashcompinit && bashcompinit\n" +
               BashScript(table);
    }
    return BashScript(table);
}

} // namespace TandrelTool
