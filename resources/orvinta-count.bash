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
            COMPREPLY=($(compgen -W 'text csv json' -- "$cur"))
            return
            ;;
        --verify)
            COMPREPLY=($(compgen -W 'extents decode' -- "$cur"))
            return
            ;;
        --files-from | --log | --require-file)
            _filedir
            return
            ;;
        -j | --jobs)
            COMPREPLY=($(compgen -W '1 2 4 8 16 32' -- "$cur"))
            return
            ;;
        -h | --help | --version)
            return
            ;;
    esac

    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--recursive --one-file-system --files-from= --null --jobs=
            --report= --format= --verify --verify= --log= --require= --require-file=
            --log-rejected --progress --no-progress --quiet
            --help --version -r -x -0 -j -q -h' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    _filedir -d
} &&
    complete -F _orvinta_count orvinta-count

# ex: filetype=sh
