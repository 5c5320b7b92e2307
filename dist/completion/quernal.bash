# bash completion for the programs of TQX 2000 PC Audit; installed once under each name,
# since bash-completion loads a command's completion from the file of that name.

# The report templates of the program folder: the one --program-folder names on the line,
# else the one the programs themselves find ($TQX_HOME, the recorded folder, the default).
_quernal_templates()
{
    local folder="" i
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == --program-folder ]] && folder=${words[i + 1]}
    done
    if [[ -z $folder ]]; then
        folder=${TQX_HOME:-}
    fi
    if [[ -z $folder ]]; then
        local ini="${XDG_CONFIG_HOME:-$HOME/.config}/tqx/install.ini"
        [[ -r $ini ]] && folder=$(sed -n 's/^ProgramFolder=//p' "$ini" | head -n 1)
    fi
    [[ -z $folder ]] && folder="${XDG_DATA_HOME:-$HOME/.local/share}/tqx"
    local file
    for file in "$folder"/*.rpt; do
        [[ -e $file ]] && printf '%s\n' "${file##*/}"
    done
}

_quernal_programs()
{
    local cur prev words cword
    _init_completion || return

    case ${1##*/} in
    quernal-scan)
        case $prev in
        --format) COMPREPLY=($(compgen -W 'jsonl sarif' -- "$cur")); return ;;
        --fail-on) COMPREPLY=($(compgen -W 'new' -- "$cur")); return ;;
        --baseline) _filedir; return ;;
        --pattern | --jobs | --seed | --store | --user | --computer) return ;;
        esac
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--pattern --no-subdirs --format --baseline --fail-on --jobs
                --seed --store --user --computer --help --version' -- "$cur"))
        else
            _filedir
        fi
        ;;
    quernal-setup)
        case $prev in
        --add-user | --delete-user | --computer | --store) return ;;
        esac
        COMPREPLY=($(compgen -W '--add-user --delete-user --computer --store --create-schema
            --help --version' -- "$cur"))
        ;;
    quernal-sync)
        case $prev in
        --program-folder) _filedir -d; return ;;
        --store | --machine-key | --computer) return ;;
        esac
        COMPREPLY=($(compgen -W '--store --program-folder --machine-key --computer --check
            --help --version' -- "$cur"))
        ;;
    quernal-report)
        case $prev in
        --pdf) _filedir pdf; return ;;
        --program-folder) _filedir -d; return ;;
        --store | --computer) return ;;
        esac
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--pdf --program-folder --store --computer --help
                --version' -- "$cur"))
        else
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$(_quernal_templates)" -- "$cur"))
            _filedir rpt
        fi
        ;;
    *)
        COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
        ;;
    esac
}
complete -F _quernal_programs quernal quernal-scan quernal-setup quernal-sync quernal-report tasklens
