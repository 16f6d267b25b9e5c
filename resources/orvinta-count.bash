# bash completion for orvinta-count                          -*- shell-script -*-

_orvinta_count()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --report)
            COMPREPLY=($(compgen -W 'folders files pages paper' -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W 'text csv json xlsx' -- "$cur"))
            return
            ;;
        --totals)
            COMPREPLY=($(compgen -W 'own tree' -- "$cur"))
            return
            ;;
        -d | --max-depth)
            COMPREPLY=($(compgen -W '0 1 2 3' -- "$cur"))
            return
            ;;
        --exclude)
            return
            ;;
        --verify)
            COMPREPLY=($(compgen -W 'extents decode' -- "$cur"))
            return
            ;;
        --files-from | --log | --require-file | --exclude-from | -o | --output)
            _filedir
            return
            ;;
        -j | --jobs)
            COMPREPLY=($(compgen -W '1 2 4 8 16 32' -- "$cur"))
            return
            ;;
        -h | --help | --version | -V | -v)
            return
            ;;
    esac

    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--recursive --one-file-system --files-from= --null --jobs=
            --report= --format= --verify --verify= --max-pixels= --log= --require= --require-file=
            --log-rejected --progress --no-progress --quiet --trace
            --help --version --output= --csv-bom --no-header --summarize --totals= --max-depth=
            --exclude= --exclude-from= --list --print0 -r -x -0 -j -q -h -o -s -d -z -V -v' \
            -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    _filedir -d
} &&
    complete -F _orvinta_count orvinta-count

# ex: filetype=sh
