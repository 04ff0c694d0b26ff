/* A very small document helper for the sharing pages: $(document).ready(fn), $(selector).each
   and plugins added to $.fn. Enough for the page's own scripts and nothing more. */
(function (window) {
    function Selection(nodes) { this.nodes = nodes; }
    Selection.prototype.each = function (fn) {
        for (var i = 0; i < this.nodes.length; i++) fn.call(this.nodes[i], i, this.nodes[i]);
        return this;
    };
    Selection.prototype.ready = function (fn) {
        if (document.readyState !== "loading") fn();
        else document.addEventListener("DOMContentLoaded", fn);
        return this;
    };
    function $(target) {
        if (typeof target === "string") return new Selection(document.querySelectorAll(target));
        return new Selection([target]);
    }
    $.fn = Selection.prototype;
    window.$ = $;
})(window);
